/*
 * Writes a RowTable as JSON text in two forms. The first is the shapes alone. The second rebuilds
 * each row object by walking shapes, rows and members in order, while one running index steps
 * through `cells`; each cell names a span whose bytes are copied from `values`.
 */
#include "shell/row_table.h"

#include <string_view>

namespace vardeko {

namespace {

void append_names(std::string& out, const std::vector<std::string>& names) {
    out += '[';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ',';
        out += names[i];
    }
    out += ']';
}

}  // namespace

std::string RowTable::shapes_text() const {
    std::string text = "[";
    for (const auto& shape : shapes) {
        // A size above 1 means a shape already follows the opening bracket, so a comma goes first.
        if (text.size() > 1) text += ',';
        text += '[';
        append_names(text, shape.names);
        text += ',' + std::to_string(shape.rows) + ']';
    }
    return text + ']';
}

std::string RowTable::json() const {
    std::string text = "[";
    std::size_t cell = 0;
    for (const auto& shape : shapes) {
        for (std::uint32_t row = 0; row < shape.rows; ++row) {
            text += text.size() > 1 ? ",{" : "{";
            for (std::size_t member = 0; member < shape.names.size(); ++member, ++cell) {
                if (member > 0) text += ',';
                // The cell index keeps counting across shapes. With a shape of 2 members by 3 rows
                // and then one of 1 member by 1 row, the second shape's first cell is cells[6].
                const Span span = spans[cells[cell]];
                text += shape.names[member];
                text += ':';
                text.append(values, span.at, span.size);
            }
            text += '}';
        }
    }
    return text + ']';
}

}  // namespace vardeko
