/*
 * Tests the window-state file format and the geometry helpers behind WindowStateService. A map of
 * window names to WindowGeometry is formatted as indented JSON and parsed back, and anything
 * off-format parses as no state. Saved positions are checked against monitors and fitted into the
 * current work areas. Two tests run the service inside a TestHost: the first plants a state file
 * in the app config folder, then creates or exits the window and checks the geometry or the
 * rewritten file.
 */
#include <gtest/gtest.h>

#include "services/window_state/window_state_service.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

TEST(WindowStateFile, WritesTheTenFieldsInOrderWithTwoSpaceIndentation) {
    // Brace order follows the JSON key order: width, height, x, y, prev_x, prev_y, maximized,
    // visible, decorated, fullscreen.
    const WindowGeometry state{1024, 700, 10, -20, 5, 6, true, true, false, false};
    EXPECT_EQ(format_window_states({{"main", state}}),
              "{\n  \"main\": {\n    \"width\": 1024,\n    \"height\": 700,\n    \"x\": 10,\n    \"y\": -20,\n"
              "    \"prev_x\": 5,\n    \"prev_y\": 6,\n    \"maximized\": true,\n    \"visible\": true,\n"
              "    \"decorated\": false,\n    \"fullscreen\": false\n  }\n}");
    // The round trip also checks that a negative y and a true flag survive parsing.
    auto back = parse_window_states(format_window_states({{"main", state}}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("main").y, -20);
    EXPECT_TRUE(back->at("main").maximized);
}

TEST(WindowStateFile, AnythingButTheFormatCountsAsNoState) {
    // Each input must yield an empty result rather than a partial map: empty text, non-JSON, a
    // top-level array, a window missing fields, and a complete window with a negative width.
    for (const char* text : {"", "not json", "[]", "{\"main\": {\"width\": 1}}", "{\"main\": {\"width\": -5, "
                             "\"height\": 1, \"x\": 0, \"y\": 0, \"prev_x\": 0, \"prev_y\": 0, \"maximized\": false, "
                             "\"visible\": true, \"decorated\": true, \"fullscreen\": false}}"})
        EXPECT_FALSE(parse_window_states(text)) << text;
}

TEST(WindowState, TheAllDefaultStateIsNoStateAndPositionsNeedAMonitor) {
    // Only the value-initialised geometry counts as default; a size alone is enough to make it
    // real state.
    EXPECT_TRUE(is_default_state(WindowGeometry{}));
    EXPECT_FALSE(is_default_state(WindowGeometry{800, 600}));
    const std::vector<MonitorArea> monitors = {{0, 0, 1920, 1080}};
    // Overlap is strict: at -700,-500 the 800x600 window still covers 100x100 of the monitor,
    // while x 1920 or x -800 only touches an edge and fails.
    EXPECT_TRUE(meets_a_monitor({800, 600, 100, 100}, monitors));
    EXPECT_TRUE(meets_a_monitor({800, 600, -700, -500}, monitors));
    EXPECT_FALSE(meets_a_monitor({800, 600, 1920, 0}, monitors));
    EXPECT_FALSE(meets_a_monitor({800, 600, -800, 0}, monitors));
}

TEST(WindowState, ASavedStateIsMadeToFitTheWorkAreasAsTheyAreNow) {
    const std::vector<MonitorArea> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        WindowGeometry saved, fitted;
    };
    // In "reaching past the right edge", x becomes 1920-800=1120 and y becomes 1050-600=450. In
    // the second-monitor case, size is capped to 1280x1024 and the window is placed at 1920,0.
    const Case cases[] = {
        {"fits already", {800, 600, 100, 50, 100, 50}, {800, 600, 100, 50, 100, 50}},
        {"larger than every screen", {100000, 100000, 0, 0}, {1920, 1050, 0, 0}},
        {"reaching past the right edge", {800, 600, 1500, 900, 1500, 900}, {800, 600, 1120, 450, 1120, 450}},
        {"mostly on the second monitor, larger than it", {1400, 1100, 1800, 0}, {1280, 1024, 1920, 0, 1920, 0}},
        {"on no monitor: only its size shrinks", {3000, 600, 9000, 9000, 9000, 9000}, {1920, 600, 9000, 9000, 9000, 9000}},
        {"a side of 0 stays 0", {0, 600, 10, 10}, {0, 600, 10, 10}},
    };
    for (const auto& c : cases) {
        // Only the six numeric fields are compared; the four flags are not checked here.
        const WindowGeometry got = fit_to_work_areas(c.saved, two);
        EXPECT_EQ(std::tuple(got.width, got.height, got.x, got.y, got.prev_x, got.prev_y),
                  std::tuple(c.fitted.width, c.fitted.height, c.fitted.x, c.fitted.y, c.fitted.prev_x, c.fitted.prev_y))
            << c.what;
    }
}

TEST(WindowState, AnOversizedOrEmptyStateNeverReachesTheWindowAsIs) {
    struct Case {
        const char* saved;
        std::uint32_t width, height;
    };
    // The headless window's work area is 1920 x 1080; a state without a size keeps the configured one.
    const Case cases[] = {
        {"\"width\": 100000, \"height\": 100000", 1920, 1080},
        {"\"width\": 0, \"height\": 700", 800, 600},
    };
    for (const auto& c : cases) {
        std::filesystem::path file;
        testing::TestHost test([](AppBuilder& b) { b.service<WindowStateService>(); },
                               [&](const KnownFolders& folders) {
                                   file = folders.app_config.value() / ".window-state.json";
                                   testing::write_file(file, std::string("{\"main\": {") + c.saved +
                                                                 ", \"x\": 0, \"y\": 0, \"prev_x\": 0, \"prev_y\": 0, "
                                                                 "\"maximized\": false, \"visible\": true, "
                                                                 "\"decorated\": true, \"fullscreen\": false}}");
                               });
        // Creating "main" is what applies the saved state to the window.
        test.host().notify_window_created("main");
        const auto geometry = test.host().windows().geometry("main");
        ASSERT_TRUE(geometry);
        // A width of 0 yields the configured 800x600 instead of a zero-sized window.
        EXPECT_EQ(std::pair(geometry->width, geometry->height), std::pair(c.width, c.height)) << c.saved;
    }
}

TEST(WindowState, AMalformedFileIsIgnoredAndOverwrittenAtExit) {
    std::filesystem::path file;
    testing::TestHost test([](AppBuilder& b) { b.service<WindowStateService>(); },
                           [&](const KnownFolders& folders) {
                               file = folders.app_config.value() / ".window-state.json";
                               testing::write_file(file, "{broken");
                           });
    // Exiting rewrites the file, so the broken text is replaced by a parseable state holding the
    // configured width.
    test.exit();
    auto states = parse_window_states(testing::read_file(file));
    ASSERT_TRUE(states);
    EXPECT_EQ(states->at("main").width, 800u);
}

}  // namespace
}  // namespace vardeko
