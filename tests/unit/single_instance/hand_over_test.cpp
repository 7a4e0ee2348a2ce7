/*
 * Tests the hand-over text a second start sends: the working folder, a bar, the arguments joined
 * by bars, and a closing NUL. Bars inside arguments are not escaped, so "a|b" comes back as two
 * arguments. A folder that is not valid UTF-8 is sent as empty. On receipt, everything after the
 * first NUL is ignored and bad bytes are replaced.
 */
#include <gtest/gtest.h>

#include "services/single_instance/hand_over.h"

namespace vardeko {
namespace {

using namespace std::string_literals;

TEST(HandOver, DataIsTheFolderThenTheArgumentsJoinedByBars) {
    struct Case {
        std::optional<std::string> folder;
        std::vector<std::string> arguments;
        std::string data;
    };
    const Case cases[] = {
        {"/home/u", {"/usr/bin/vardeko"}, "/home/u|/usr/bin/vardeko\0"s},
        {"/home/u", {"/usr/bin/vardeko", "a|b", ""}, "/home/u|/usr/bin/vardeko|a|b|\0"s},
        {std::nullopt, {"vardeko"}, "|vardeko\0"s},
        {"/home/\xff", {"vardeko"}, "|vardeko\0"s},
    };
    for (const auto& c : cases) EXPECT_EQ(hand_over_data(c.folder, c.arguments), c.data);
}

TEST(HandOver, ReceivedDataIsSplitAtEveryBar) {
    struct Case {
        std::string data;
        std::string folder;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"/home/u|/usr/bin/vardeko\0"s, "/home/u", {"/usr/bin/vardeko"}},
        {"/w|prog|a|b\0"s, "/w", {"prog", "a", "b"}},
        {"/w|prog|\0after the end"s, "/w", {"prog", ""}},
        {"\xff|x\xfey\0"s, "\xef\xbf\xbd", {"x\xef\xbf\xbdy"}},
        {"no bar and no end", "no bar and no end", {}},
        {"", "", {}},
    };
    // A text without a NUL is read to its end, and one without a bar is all folder.
    for (const auto& c : cases) {
        const HandOver h = parse_hand_over(c.data);
        EXPECT_EQ(h.working_folder, c.folder) << c.data;
        EXPECT_EQ(h.arguments, c.arguments) << c.data;
    }
}

}  // namespace
}  // namespace vardeko
