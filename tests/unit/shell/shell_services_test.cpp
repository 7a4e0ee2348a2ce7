/*
 * Tests the shell's services through a TestHost: the app name and version, how the path service
 * keeps relative paths inside the resource folder, event listeners chosen by target, and the title
 * of the caller's window.
 */
#include <gtest/gtest.h>

#include "services/path/path_service.h"
#include "services/shell_services.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

using testing::TestHost;

TEST(AppService, AnswersNameAndVersion) {
    TestHost test([](AppBuilder& b) { add_shell_services(b); });
    EXPECT_EQ(test.ok("app|name"), "vardeko");
    EXPECT_EQ(test.ok("app|version"), "1.0.1");
}

TEST(PathService, ResourcePathsStayInsideTheResourceFolder) {
    const std::filesystem::path folder = "/opt/vardeko";
    struct Case {
        const char* relative;
        const char* expected;
    };
    // path_inside keeps every result under the folder: ".." becomes the _up_ folder, a leading
    // root becomes _root_, "." parts are dropped and an empty path gives the folder itself.
    const Case cases[] = {
        {"lang", "/opt/vardeko/lang"},
        {"lang/de.json", "/opt/vardeko/lang/de.json"},
        {"./lang/../x", "/opt/vardeko/lang/_up_/x"},
        {"/etc/passwd", "/opt/vardeko/_root_/etc/passwd"},
        {"", "/opt/vardeko"},
    };
    for (const auto& c : cases) EXPECT_EQ(path_inside(folder, c.relative).string(), c.expected) << c.relative;
}

TEST(PathService, ResolvesTheResourceFolderByItsNumberOnly) {
    TestHost test([](AppBuilder& b) { add_shell_services(b); });
    // Base directory 11 resolves to the resource folder; another number, 1 here, is refused and
    // named in the message.
    const auto lang = test.ok("path|resolve_directory", {{"directory", 11}, {"path", "lang"}});
    EXPECT_EQ(lang, (test.folders().resource.value() / "lang").string());
    EXPECT_EQ(test.error("path|resolve_directory", {{"directory", 1}, {"path", "x"}}), "unknown base directory 1");
}

TEST(EventService, DeliversToWindowScopedAndAnyTargetListeners) {
    TestHost test([](AppBuilder& b) { add_shell_services(b); });
    const auto window_id = test.ok("event|listen", {{"event", "e"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 7}});
    const auto any_id = test.ok("event|listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 8}});
    EXPECT_NE(window_id, any_id);

    // Aimed at window "other", the emit reaches only the Any listener, handler 8.
    test.ok("event|emit_to", {{"event", "e"}, {"target", {{"kind", "Window"}, {"label", "other"}}}, {"payload", 1}});
    ASSERT_EQ(test.events().size(), 1u);
    EXPECT_EQ(test.events()[0].handler, 8u);

    test.ok("event|unlisten", {{"event", "e"}, {"eventId", any_id}});
    // After the unlisten, a plain emit reaches the remaining listener on main, with its payload
    // intact.
    test.ok("event|emit", {{"event", "e"}, {"payload", {{"x", 2}}}});
    ASSERT_EQ(test.events().size(), 2u);
    EXPECT_EQ(test.events()[1].handler, 7u);
    EXPECT_EQ(test.events()[1].event.at("payload").at("x"), 2);
}

TEST(WindowService, SetsTheTitleOfTheCallersWindow) {
    TestHost test([](AppBuilder& b) { add_shell_services(b); });
    test.ok("window|set_title", {{"value", "vardeko 1.0.1"}});
    // The title is set on the caller's own window, the main one here.
    EXPECT_EQ(test.ok("window|title"), "vardeko 1.0.1");
}

}  // namespace
}  // namespace vardeko
