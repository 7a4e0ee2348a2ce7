// Texts that reach the toolkit are bounded to what a person reads: one longer is refused with a
// text before any window or dialog sees it, and the host goes on.

#include <gtest/gtest.h>

#include "services/dialog/dialog_service.h"
#include "services/shell_services.h"
#include "shell/readable_text.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

using testing::TestHost;

TestHost shown_texts_host() {
    return TestHost([](AppBuilder& b) {
        b.service<DialogService>();
        add_shell_services(b);
    });
}

std::string text_of_size(std::size_t size) { return std::string(size, 'x'); }

// Two file types whose names and extensions have `size` bytes together.
Json filters_of_size(std::size_t size) {
    return Json::array({{{"name", "CSV files"}, {"extensions", {"csv"}}},
                        {{"name", text_of_size(size - 14)}, {"extensions", {"a", "b"}}}});
}

TEST(ShownTexts, TextsUpToTheirBoundAreShownAndLongerOnesRefused) {
    struct Case {
        std::string request;
        std::function<Json(std::size_t)> args;
        std::size_t bound;
        std::string what;
    };
    const Case cases[] = {
        {"window|set_title", [](std::size_t n) { return Json{{"value", text_of_size(n)}}; }, kMaxLineBytes,
         "the window title"},
        {"dialog|message", [](std::size_t n) { return Json{{"message", text_of_size(n)}}; }, kMaxMessageBytes,
         "the message"},
        {"dialog|message", [](std::size_t n) { return Json{{"message", "m"}, {"title", text_of_size(n)}}; },
         kMaxLineBytes, "the message title"},
        {"dialog|message", [](std::size_t n) { return Json{{"message", "m"}, {"okLabel", text_of_size(n)}}; },
         kMaxLineBytes, "the message button label"},
        {"dialog|save", [](std::size_t n) { return Json{{"options", {{"filters", filters_of_size(n)}}}}; },
         kMaxMessageBytes, "the list of file types"},
        {"dialog|open", [](std::size_t n) { return Json{{"options", {{"filters", filters_of_size(n)}}}}; },
         kMaxMessageBytes, "the list of file types"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what + " of " + c.request);
        TestHost test = shown_texts_host();
        test.ok(c.request, c.args(c.bound));
        const std::size_t shown = test.dialogs().shown().size();
        const std::size_t huge = 16 << 20;  // within a request's bound: the service itself refuses it
        for (const std::size_t size : {c.bound + 1, huge}) {
            EXPECT_EQ(test.error(c.request, c.args(size)), c.what + " is too long to be shown: " + std::to_string(size) +
                                                               " bytes, at most " + std::to_string(c.bound));
        }
        EXPECT_EQ(test.dialogs().shown().size(), shown) << "a refused dialog was shown";
        EXPECT_EQ(test.ok("window|title", Json::object()).get<std::string>().size(),
                  c.request == "window|set_title" ? c.bound : std::string("vardeko").size());
    }
}

}  // namespace
}  // namespace vardeko
