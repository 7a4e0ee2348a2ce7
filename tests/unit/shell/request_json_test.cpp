/*
 * Tests parse_request_json: a depth bound of kMaxRequestDepth levels measured on the raw text, and
 * the JSON reader's own reason passed on through MalformedRequest for texts that are not JSON.
 */
#include <gtest/gtest.h>

#include "shell/request_json.h"

namespace vardeko {
namespace {

// nested(3) gives "[[[]]]", three levels.
std::string nested(std::size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

const std::string kTooDeep = "malformed request: a value nests deeper than 128 levels";

TEST(RequestJson, ReadsValuesUpToTheDepthBoundAndRefusesDeeperOnes) {
    struct Case {
        std::string text;
        bool read;
    };
    // With a bound of 128, an array 128 deep passes and so does an object holding 127. A depth of
    // 129 fails either way.
    const Case cases[] = {
        {nested(kMaxRequestDepth), true},
        {R"({"values": )" + nested(kMaxRequestDepth - 1) + "}", true},
        {nested(kMaxRequestDepth + 1), false},
        {R"({"a": {"b": )" + nested(kMaxRequestDepth - 1) + "}}", false},
        {nested(200'000), false},
        // Brackets inside texts, escaped quotes among them, are no nesting.
        {R"(["[[[[", "\"[[[[", "\\", ")" + std::string(10'000, '{') + R"("])", true},
        // Closing brackets in excess do not make room for deeper values.
        {"]]]]" + nested(kMaxRequestDepth + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        if (c.read) {
            EXPECT_NO_THROW(parse_request_json(c.text));
        } else {
            try {
                parse_request_json(c.text);
                ADD_FAILURE() << "read";
            } catch (const MalformedRequest& error) {
                // Even the text led by four stray closers, which is not JSON at all, must fail on
                // depth. The depth is therefore checked before the reader sees the text, and its
                // count never drops below zero.
                EXPECT_EQ(error.what(), kTooDeep);
            }
        }
    }
}

TEST(RequestJson, RefusesTextsThatAreNoJsonWithTheReadersReason) {
    try {
        parse_request_json("{\"a\": ");
        ADD_FAILURE() << "read";
    } catch (const MalformedRequest& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("malformed request: [json.exception.parse_error")) << error.what();
    }
}

}  // namespace
}  // namespace vardeko
