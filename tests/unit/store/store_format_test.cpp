/*
 * Tests the text that format_store writes for a parsed JSON value. It checks the layout: two
 * spaces per level, empty containers kept on one line, names sorted by byte, and escaped strings.
 * It also checks how numbers are printed. Each case parses a text, formats it and compares the
 * result with the expected string.
 */
#include <gtest/gtest.h>

#include "services/store/store_format.h"

namespace vardeko {
namespace {

TEST(StoreFormat, WritesTheFileLayout) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Only a container with members is spread over lines. An empty object or array stays as {} or
    // [] even when it is nested.
    const Case cases[] = {
        {R"({})", "{}"},
        {R"({"a": [], "b": {}, "c": [1, {"d": null}]})",
         "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": null\n    }\n  ]\n}"},
        // Byte order of the names: capitals, small letters, then non-ASCII.
        {R"({"b": 1, "é": 2, "a": 3, "B": 4})", "{\n  \"B\": 4,\n  \"a\": 3,\n  \"b\": 1,\n  \"é\": 2\n}"},
        {R"({"t": "q\"b\\s/\n\t\u0001 Zürich ✓"})", "{\n  \"t\": \"q\\\"b\\\\s/\\n\\t\\u0001 Zürich ✓\"\n}"},
        {R"({"b": [true, false]})", "{\n  \"b\": [\n    true,\n    false\n  ]\n}"},
    };
    // The JSON source is streamed after a failure, so the failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(format_store(Json::parse(c.json)), c.expected) << c.json;
}

TEST(StoreFormat, WritesIntegersAsIntegersAndOtherNumbersShortest) {
    struct Case {
        const char* number;
        const char* expected;
    };
    // Whole numbers keep every digit, even past 2^64/2, and 30.0 prints as 30. Other numbers use
    // the fewest digits that read back to the same double, with a signed exponent of at least two
    // digits.
    const Case cases[] = {
        {"30", "30"},
        {"-5", "-5"},
        {"12345678901234567890", "12345678901234567890"},
        {"0.1", "0.1"},
        {"2.5e-8", "2.5e-08"},
        {"1e21", "1e+21"},
        {"30.0", "30"},
        {"0.30000000000000004", "0.30000000000000004"},
        // nlohmann's own writer gives 17 digits here; 14 read back the same.
        {"4.1752050594835004e+78", "4.1752050594835e+78"},
    };
    for (const auto& c : cases) {
        const std::string text = format_store(Json::parse(std::string(R"({"n": )") + c.number + "}"));
        EXPECT_EQ(text, std::string("{\n  \"n\": ") + c.expected + "\n}") << c.number;
        // Parsing the written text again must give the value the input parsed to, so a shortened
        // digit string still reads back to the same number.
        EXPECT_EQ(Json::parse(text).at("n"), Json::parse(c.number)) << c.number;
    }
}

}  // namespace
}  // namespace vardeko
