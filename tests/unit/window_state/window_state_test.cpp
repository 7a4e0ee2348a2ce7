#include <gtest/gtest.h>

#include "services/window_state/window_state_service.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

TEST(WindowStateFile, WritesTheTenFieldsInOrderWithTwoSpaceIndentation) {
    const WindowGeometry state{1024, 700, 10, -20, 5, 6, true, true, false, false};
    EXPECT_EQ(format_window_states({{"main", state}}),
              "{\n  \"main\": {\n    \"width\": 1024,\n    \"height\": 700,\n    \"x\": 10,\n    \"y\": -20,\n"
              "    \"prev_x\": 5,\n    \"prev_y\": 6,\n    \"maximized\": true,\n    \"visible\": true,\n"
              "    \"decorated\": false,\n    \"fullscreen\": false\n  }\n}");
    auto back = parse_window_states(format_window_states({{"main", state}}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("main").y, -20);
    EXPECT_TRUE(back->at("main").maximized);
}

TEST(WindowStateFile, AnythingButTheFormatCountsAsNoState) {
    for (const char* text : {"", "not json", "[]", "{\"main\": {\"width\": 1}}", "{\"main\": {\"width\": -5, "
                             "\"height\": 1, \"x\": 0, \"y\": 0, \"prev_x\": 0, \"prev_y\": 0, \"maximized\": false, "
                             "\"visible\": true, \"decorated\": true, \"fullscreen\": false}}"})
        EXPECT_FALSE(parse_window_states(text)) << text;
}

TEST(WindowState, TheAllDefaultStateIsNoStateAndPositionsNeedAMonitor) {
    EXPECT_TRUE(is_default_state(WindowGeometry{}));
    EXPECT_FALSE(is_default_state(WindowGeometry{800, 600}));
    const std::vector<MonitorArea> monitors = {{0, 0, 1920, 1080}};
    EXPECT_TRUE(meets_a_monitor({800, 600, 100, 100}, monitors));
    EXPECT_TRUE(meets_a_monitor({800, 600, -700, -500}, monitors));
    EXPECT_FALSE(meets_a_monitor({800, 600, 1920, 0}, monitors));
    EXPECT_FALSE(meets_a_monitor({800, 600, -800, 0}, monitors));
}

TEST(WindowState, AMalformedFileIsIgnoredAndOverwrittenAtExit) {
    std::filesystem::path file;
    testing::TestHost test([](AppBuilder& b) { b.service<WindowStateService>(); },
                           [&](const KnownFolders& folders) {
                               file = folders.app_config.value() / ".window-state.json";
                               testing::write_file(file, "{broken");
                           });
    test.exit();
    auto states = parse_window_states(testing::read_file(file));
    ASSERT_TRUE(states);
    EXPECT_EQ(states->at("main").width, 800u);
}

}  // namespace
}  // namespace vardeko
