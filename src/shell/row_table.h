#pragma once
// The rows of a select in table form: every distinct value once, as JSON text, and for each row the
// place of each member's value among them. A read of many rows repeats most of its values (a
// report's own columns on each of its records), so the page makes far fewer strings from this than
// from one JSON object per row, and the form is a fraction of that text's size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vardeko {

struct RowTable {
    // A run of rows with the same members: the rows of one statement.
    struct Shape {
        std::vector<std::string> names;  // each as a JSON string
        std::uint32_t rows = 0;
    };
    // Where a value's JSON text lies in `values`.
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
    };

    std::string values = "[";  // the JSON list of the values, once finished
    std::vector<Span> spans;   // one per value, in list order
    std::vector<Shape> shapes;
    std::vector<std::uint32_t> cells;  // row by row, one per member: the place of its value

    // The shapes as a JSON list of [member names, row count].
    std::string shapes_text() const;
    // The same rows as a JSON list of objects, each member in its column's place.
    std::string json() const;
};

}  // namespace vardeko
