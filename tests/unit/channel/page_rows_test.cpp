/*
 * Tests PageRows, which turns a rows answer into a JavaScript list of objects inside a bare JSC
 * context with no web view. rows_frame builds the frame, the size prefix is cut and decode_answer
 * reads the rest. The helper then reports rows_of's list as JSON text, or "malformed" when rows_of
 * gives null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/rows_frame.h"
#include "web_extension/page_rows.h"

namespace vardeko::channel {
namespace {

// The page's engine without a web view: the rows as the page's script would get them.
class PageRowsTest : public ::testing::Test {
protected:
    // context_ is declared before rows_, so it is created first and rows_ is built on a live
    // context.
    PageRowsTest() : context_(jsc_context_new()), rows_(context_) {}
    ~PageRowsTest() override { g_object_unref(context_); }

    // The rows as JSON text; "malformed" when there are none.
    std::string rows_of(const std::string& values, const std::string& shapes, const std::vector<std::uint32_t>& cells) {
        const Bytes frame = testing::rows_frame(values, shapes, cells);
        const auto answer = decode_answer(Bytes(frame.begin() + sizeof(std::uint32_t), frame.end()));
        // The list is released below with g_object_unref, so the caller holds a reference to what
        // rows_of returns.
        JSCValue* list = rows_.rows_of(*answer);
        if (list == nullptr) return "malformed";
        gchar* text = jsc_value_to_json(list, 0);
        std::string json = text;
        g_free(text);
        g_object_unref(list);
        return json;
    }

    JSCContext* context_;
    PageRows rows_;
};

TEST_F(PageRowsTest, BuildsEachRowFromTheValuesItsCellsName) {
    // Traced: shape ["a","b"] × 2 takes cells 0,1 then 1,2, giving {a:1,b:"x"} and {a:"x",b:null}.
    // Shape ["c"] × 1 takes cell 0, giving {c:1}. That is five cells in all.
    EXPECT_EQ(rows_of(R"([1,"x",null])", R"([[["a","b"],2],[["c"],1]])", {0, 1, 1, 2, 0}),
              R"([{"a":1,"b":"x"},{"a":"x","b":null},{"c":1}])");
    EXPECT_EQ(rows_of("[]", "[]", {}), "[]");
    // A shape with no names needs no cells, yet its count of 2 still yields two empty objects.
    EXPECT_EQ(rows_of("[]", R"([[[],2]])", {}), "[{},{}]");
}

// A broken host must not give the page rows with values that are not there.
TEST_F(PageRowsTest, RefusesATableThatDoesNotHoldTogether) {
    struct Case {
        const char* what;
        std::string values, shapes;
        std::vector<std::uint32_t> cells;
    };
    // Each case breaks one rule and is otherwise well formed. In the last, cell 1 points past a
    // values list that has only index 0.
    const Case cases[] = {
        {"values that are no JSON", "[1", R"([[["a"],1]])", {0}},
        {"values that are no list", "{}", R"([[["a"],1]])", {0}},
        {"shapes that are no list", "[1]", R"({"a":1})", {0}},
        {"a shape that is no pair", "[1]", R"([["a",1]])", {0}},
        {"a name that is no text", "[1]", R"([[[7],1]])", {0}},
        {"a negative row count", "[1]", R"([[["a"],-1]])", {}},
        {"a fractional row count", "[1]", R"([[["a"],0.5]])", {0}},
        {"fewer cells than the shapes name", "[1]", R"([[["a","b"],1]])", {0}},
        {"more cells than the shapes name", "[1]", R"([[["a"],1]])", {0, 0}},
        {"a cell past the values", "[1]", R"([[["a"],1]])", {1}},
    };
    for (const auto& c : cases) EXPECT_EQ(rows_of(c.values, c.shapes, c.cells), "malformed") << c.what;
}

}  // namespace
}  // namespace vardeko::channel
