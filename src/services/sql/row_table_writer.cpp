#include "services/sql/row_table_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/huge_pages.h"
#include "shell/answer_bound.h"
#include "shell/utf8.h"

namespace vardeko {

namespace {

// Past this size (bytes) a buffer grows into room asked for in huge pages, twice as large each time.
constexpr std::size_t kLargeBuffer = std::size_t(1) << 20;
// Room left for the next row's new values before the text grows; longer ones grow it by themselves.
constexpr std::size_t kRowRoom = 64 * 1024;
// What a distinct value costs besides its JSON text and its key: its span, and its node and bucket in
// the table of values seen. Many small values (a column of distinct numbers) cost mostly this.
constexpr std::size_t kValueOverhead = sizeof(RowTable::Span) + 64;

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// How many characters the character takes in a JSON string, as append_escape writes it.
std::size_t escaped_size(unsigned char c) {
    if (!needs_escape(c)) return 1;
    switch (c) {
        case '"': case '\\': case '\b': case '\f': case '\n': case '\r': case '\t': return 2;
        default: return 6;
    }
}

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
    if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
}

void append_blob(std::string& out, const unsigned char* bytes, int size) {
    out += '[';
    for (int i = 0; i < size; ++i) {
        if (i > 0) out += ',';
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
        out.append(text.data() + run, i - run);
        append_escape(out, c);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// The JSON text of a column's value: numbers that read back as the same number and keep their
// kind, text that is no UTF-8 as null, a blob as the list of its bytes.
void append_value(std::string& out, sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            append_number(out, sqlite3_column_int64(stmt, column));
            return;
        case SQLITE_FLOAT: {
            const double number = sqlite3_column_double(stmt, column);
            if (std::isfinite(number)) append_real(out, number);
            else out += "null";
            return;
        }
        case SQLITE_TEXT: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            const std::string_view text(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
            if (is_valid_utf8(text)) append_json_string(out, text);
            else out += "null";
            return;
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
            append_blob(out, bytes, sqlite3_column_bytes(stmt, column));
            return;
        }
        default:
            out += "null";
    }
}

// What a text's or blob's JSON takes at the most, without writing it: a byte of a blob up to "255,",
// a character of a text its escape. A text that is no UTF-8 takes less, as null.
std::size_t most_json_bytes(sqlite3_stmt* stmt, int column, int type) {
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
    if (type == SQLITE_BLOB) return 2 + 4 * size;
    const auto* text = sqlite3_column_text(stmt, column);
    std::size_t json = 2;
    for (std::size_t i = 0; i < size; ++i) json += escaped_size(text[i]);
    return json;
}

template <typename Number>
void append_raw(std::string& out, Number number) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// The value's storage class and bytes, which tell values apart as their JSON texts do.
void key_of(std::string& key, sqlite3_stmt* stmt, int column, int type) {
    key.assign(1, static_cast<char>(type));
    switch (type) {
        case SQLITE_INTEGER:
            append_raw(key, sqlite3_column_int64(stmt, column));
            return;
        case SQLITE_FLOAT:
            append_raw(key, sqlite3_column_double(stmt, column));
            return;
        case SQLITE_TEXT:
            key.append(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
            return;
        default:
            return;
    }
}

}  // namespace

void RowTableWriter::add(const Statement& statement) {
    make_room();
    sqlite3_stmt* stmt = statement.get();
    if (stmt != laid_out_for_) lay_out(stmt);
    charge(members_.size() * sizeof(table_.cells[0]));
    for (auto& member : members_) table_.cells.push_back(place_of(stmt, member));
    ++table_.shapes.back().rows;
}

RowTable RowTableWriter::finish() && {
    table_.values += ']';
    return std::move(table_);
}

void RowTableWriter::make_room() {
    auto& cells = table_.cells;
    if (cells.size() * sizeof cells[0] >= kLargeBuffer && cells.capacity() - cells.size() < members_.size())
        cells = larger_buffer(cells, 2 * cells.capacity());
    auto& values = table_.values;
    if (values.size() >= kLargeBuffer && values.capacity() - values.size() < kRowRoom)
        values = larger_buffer(values, 2 * values.capacity());
}

void RowTableWriter::lay_out(sqlite3_stmt* stmt) {
    laid_out_for_ = stmt;
    members_.clear();
    std::vector<std::string_view> names;
    RowTable::Shape& shape = table_.shapes.emplace_back();
    for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
        const char* name = sqlite3_column_name(stmt, column);
        const std::string_view key = name != nullptr ? name : "";
        std::size_t found = 0;
        while (found < names.size() && names[found] != key) ++found;
        if (found < names.size()) {
            members_[found].column = column;
            continue;
        }
        names.push_back(key);
        append_json_string(shape.names.emplace_back(), key);
        charge(shape.names.back().size());
        members_.push_back({column, {}, 0});
    }
}

std::uint32_t RowTableWriter::place_of(sqlite3_stmt* stmt, Member& member) {
    const int type = sqlite3_column_type(stmt, member.column);
    // A value that cannot fit, as its key and its JSON, is refused before it is copied anywhere: one
    // large text of control characters would otherwise take six times its size first.
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const std::size_t key = type == SQLITE_TEXT ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, member.column)) : 0;
        check_room(key + most_json_bytes(stmt, member.column, type));
    }
    // A list of its own for each: rows never share a value the page could change in one of them.
    if (type == SQLITE_BLOB) return add_value(stmt, member.column);
    key_of(key_, stmt, member.column, type);
    // A report's own columns repeat on each of its records, which follow one another.
    if (!member.last.empty() && key_ == member.last) return member.place;
    auto found = places_.find(std::string_view(key_));
    if (found == places_.end()) {
        const std::uint32_t place = add_value(stmt, member.column);
        charge(key_.size());
        found = places_.emplace(key_, place).first;
    }
    member.last.assign(key_);
    member.place = found->second;
    return member.place;
}

std::uint32_t RowTableWriter::add_value(sqlite3_stmt* stmt, int column) {
    auto& values = table_.values;
    if (!table_.spans.empty()) values += ',';
    const std::size_t at = values.size();
    append_value(values, stmt, column);
    table_.spans.push_back({at, values.size() - at});
    charge(values.size() - at + kValueOverhead);
    return static_cast<std::uint32_t>(table_.spans.size() - 1);
}

void RowTableWriter::check_room(std::size_t bytes) const {
    if (held_ + bytes > max_bytes_) throw SqlFailure(kAnswerTooLargeText);
}

void RowTableWriter::charge(std::size_t bytes) {
    check_room(bytes);
    held_ += bytes;
}

}  // namespace vardeko
