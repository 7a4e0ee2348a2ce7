/*
 * Checks is_valid_utf8 and to_valid_utf8: an embedded NUL is an ordinary character, and each bad
 * byte or cut-off sequence becomes U+FFFD, the three bytes EF BF BD, while the rest is kept.
 */
#include <gtest/gtest.h>

#include "shell/utf8.h"

namespace vardeko {
namespace {

using namespace std::string_literals;

TEST(Utf8, NulIsACharacterAndOnlyBadSequencesAreReplaced) {
    struct Case {
        std::string text;
        bool valid;
        std::string repaired;
    };
    const Case cases[] = {
        {"a\0b"s, true, "a\0b"s},
        {"\0"s, true, "\0"s},
        {"\xc3\xa4"s, true, "\xc3\xa4"s},
        {"a\xff\0b"s, false, "a\xef\xbf\xbd\0b"s},
        {"\xc3"s, false, "\xef\xbf\xbd"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text.size();
        EXPECT_EQ(to_valid_utf8(c.text), c.repaired) << c.text.size();
    }
}

}  // namespace
}  // namespace vardeko
