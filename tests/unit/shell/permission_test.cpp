/*
 * Tests the permission set built by build_app_context and the dispatch in front of the services.
 * check returns either the list of matching grants or a Failure with a fixed refusal text. Every
 * request the page makes must pass from the main page, while ungranted requests and callers with
 * another window or address are refused. Grants may carry a numbered request scope, looked up
 * through request_scope, next to the scopes kept per service.
 */
#include <gtest/gtest.h>

#include "services/shell_services.h"
#include "shell/app_context.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

const Caller kMain = testing::main_page();

// What the page's own code requests.
const char* const kPageRequests[] = {
    "app|name",        "app|version",   "dialog|open",       "dialog|save",    "dialog|message",
    "event|listen",    "event|unlisten", "fs|exists",         "fs|read_dir",    "fs|read_file",
    "fs|read_text_file", "fs|rename",   "fs|stat",           "fs|write_text_file", "log|write",
    "path|resolve_directory",
    "sql|load",        "sql|execute",   "sql|select",        "store|load",     "store|get",
    "store|set",       "store|save",    "window|set_title",  "window|close",
};

TEST(PermissionSet, PassesEveryRequestOfThePageFromMain) {
    const AppContext context = build_app_context();
    for (const char* name : kPageRequests) {
        auto result = context.permissions.check(name, kMain);
        // A pass is the grants-vector alternative, whatever it holds.
        EXPECT_TRUE(std::holds_alternative<std::vector<const RequestGrant*>>(result)) << name;
    }
}

TEST(PermissionSet, RefusesWhatIsNotGrantedAndForeignCallers) {
    const AppContext context = build_app_context();
    struct Case {
        const char* name;
        Caller caller;
    };
    // Every refusal carries the same message, so an ungranted request and a foreign caller look
    // alike. Addresses that only contain localhost, or that use plain http, count as foreign.
    const Case cases[] = {
        {"window|destroy", kMain},
        {"dialog|confirm", kMain},
        {"fs|write_file", kMain},
        {"fs|mkdir", kMain},
        // No request of the page hands an address to the desktop.
        {"opener|open_url", kMain},
        {"sql|execute", {"other", "main", kMain.url}},
        {"app|name", {"main2", "main", kMain.url}},
        {"sql|select", {"main", "main", "https://example.com/"}},
        {"sql|select", {"main", "main", "app://localhost.example.com/"}},
        {"sql|select", {"main", "main", "http://localhost/"}},
    };
    for (const auto& c : cases) {
        auto result = context.permissions.check(c.name, c.caller);
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << c.name << " from " << c.caller.url;
        EXPECT_EQ(std::get<Failure>(result).message, std::string("Command ") + c.name + " not allowed by ACL");
    }
}

TEST(PermissionSet, CarriesRequestScopesOfTheTextWriteAndTheRenameOnly) {
    const AppContext context = build_app_context();
    auto scope_of = [&](const char* name) -> std::optional<int> {
        auto grants = std::get<std::vector<const RequestGrant*>>(context.permissions.check(name, kMain));
        // Reads the first grant's scope; at throws if the request matched no grant.
        return grants.at(0)->scope;
    };
    EXPECT_EQ(scope_of("fs|write_text_file"), 1);
    EXPECT_EQ(scope_of("fs|rename"), 2);
    for (const char* name : {"fs|exists", "fs|read_dir", "fs|read_file", "fs|read_text_file", "fs|stat"})
        EXPECT_EQ(scope_of(name), std::nullopt) << name;
    ASSERT_NE(context.permissions.request_scope(1), nullptr);
    // Scope 1 exists but allows no path itself; the fs service scope starts with the language
    // folder under the resource path.
    EXPECT_TRUE(context.permissions.request_scope(1)->allow.empty());
    EXPECT_EQ(context.permissions.service_scope("fs")->allow.front().path, "$RESOURCE/lang");
}

TEST(PermissionSet, WindowPatternsArePathStyleWildcards) {
    EXPECT_TRUE(matches_label_pattern("main", "main"));
    EXPECT_FALSE(matches_label_pattern("main", "main2"));
    EXPECT_TRUE(matches_label_pattern("ma*", "main"));
    // "*" stops at a slash, as in a path, so it never matches a label that has one.
    EXPECT_FALSE(matches_label_pattern("*", "a/b"));
}

TEST(Dispatch, RefusalNeverReachesTheServiceAndUnimplementedGrantsSaySo) {
    testing::TestHost test([](AppBuilder& b) { add_shell_services(b); });
    EXPECT_EQ(test.error("window|set_title", {{"value", "x"}}, {"other", "other", kMain.url}),
              "Command window|set_title not allowed by ACL");
    // The title keeps its start value, which shows the refused call never reached the service.
    EXPECT_EQ(test.host().windows().title("main"), "vardeko");
    // A request that the grants allow but no registered service handles gets its own message, not
    // the refusal.
    EXPECT_EQ(test.error("tray|new"), "Command tray|new is granted but not implemented by this host");
}

}  // namespace
}  // namespace vardeko
