/*
 * Writes a statement's result rows as one JSON array of objects, each row an object with one
 * member per distinct column name. add works out the member keys once for each statement, then
 * appends the row's values in column order. finish closes the array and hands the text over. A
 * statement's column types decide how each value is written, and each value is written directly
 * into the growing text.
 */
#include "services/sql/rows_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/huge_pages.h"
#include "shell/utf8.h"

namespace vardeko {

namespace {

// Past this size the text grows into room asked for in huge pages, twice as large each time.
constexpr std::size_t kLargeText = std::size_t(1) << 20;
// Room left for the next row before the text grows; a longer row grows it by itself.
constexpr std::size_t kRowRoom = 64 * 1024;

// Only these characters must be escaped in a JSON string; bytes of 0x80 and above pass through,
// since the text has already been checked as UTF-8.
bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_escape(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: {
            static constexpr char kHex[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
            out.append(escape, sizeof escape);
        }
    }
}

template <typename Number>
void append_number(std::string& out, Number number) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// The shortest text that reads back as the same double, and always as a floating-point number.
void append_real(std::string& out, double number) {
    const auto start = out.size();
    append_number(out, number);
    // to_chars writes 3.0 as "3", which gets ".0" appended. 1e20 is written as "1e+20" and is left
    // alone.
    if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
}

void append_blob(std::string& out, const unsigned char* bytes, int size) {
    out += '[';
    for (int i = 0; i < size; ++i) {
        if (i > 0) out += ',';
        // Each byte is written as a decimal number, so a blob of 01 02 FF becomes [1,2,255].
        append_number(out, static_cast<unsigned>(bytes[i]));
    }
    out += ']';
}

// The text as a JSON string: quotes, backslashes and control characters escaped, the rest as it is.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;  // start of the characters not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) continue;
        // Unescaped runs are copied in one append each, not one character at a time.
        out.append(text.data() + run, i - run);
        append_escape(out, c);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

}  // namespace

void RowsText::add(const Statement& statement) {
    make_room();
    sqlite3_stmt* stmt = statement.get();
    if (stmt != laid_out_for_) lay_out(stmt);
    // The text holds only its opening bracket until the first row, so a longer text means a row is
    // already written and a comma is needed.
    text_ += text_.size() > 1 ? ",{" : "{";
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += members_[i].key;
        value(stmt, members_[i].column);
    }
    text_ += '}';
}

std::string RowsText::finish() && {
    text_ += ']';
    return std::move(text_);
}

void RowsText::make_room() {
    // Below 1 MiB the string grows in its usual way. Past that, when less than 64 KiB is spare,
    // capacity doubles, for example from 2 MiB to 4 MiB.
    if (text_.size() < kLargeText || text_.capacity() - text_.size() >= kRowRoom) return;
    text_ = larger_buffer(text_, 2 * text_.capacity());
}

void RowsText::lay_out(sqlite3_stmt* stmt) {
    laid_out_for_ = stmt;
    members_.clear();
    std::vector<std::string_view> names;
    for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
        const char* name = sqlite3_column_name(stmt, column);
        const std::string_view key = name != nullptr ? name : "";
        std::size_t found = 0;
        while (found < names.size() && names[found] != key) ++found;
        // A repeated name keeps its first place but takes the later column, so "SELECT 1 AS a, 2
        // AS a" gives {"a":2}.
        if (found < names.size()) {
            members_[found].column = column;
            continue;
        }
        names.push_back(key);
        std::string json;
        append_json_string(json, key);
        members_.push_back({json + ':', column});
    }
}

void RowsText::value(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            append_number(text_, sqlite3_column_int64(stmt, column));
            return;
        case SQLITE_FLOAT: {
            const double number = sqlite3_column_double(stmt, column);
            // JSON has no infinity or NaN, so those values become null.
            if (std::isfinite(number)) append_real(text_, number);
            else text_ += "null";
            return;
        }
        case SQLITE_TEXT: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            const std::string_view text(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
            // Text that is not valid UTF-8 becomes null, not a string JSON could not carry.
            if (is_valid_utf8(text)) append_json_string(text_, text);
            else text_ += "null";
            return;
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
            append_blob(text_, bytes, sqlite3_column_bytes(stmt, column));
            return;
        }
        default:
            // This covers SQL NULL and any storage class not named above.
            text_ += "null";
    }
}

}  // namespace vardeko
