#pragma once
// The result rows of a select in table form, written value by value as SQLite gives them: each
// distinct value is turned into JSON text once, however many rows it stands in. What it holds is
// counted as it grows: past its bound the select is refused at once, before its other rows are read.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/sql/sqlite_statement.h"
#include "shell/row_table.h"

namespace vardeko {

class RowTableWriter {
public:
    // At most max_bytes for the table and what tells its values apart; never less than the answer
    // the table makes on the channel.
    explicit RowTableWriter(std::size_t max_bytes) : max_bytes_(max_bytes) {}

    // Appends the statement's current row: a member per result column name, in column order; a
    // repeated name keeps its first place and takes the later column's value. Throws SqlFailure
    // when the rows so far pass the bound.
    void add(const Statement& statement);
    RowTable finish() &&;

private:
    struct Member {
        int column;           // the column whose value the member takes
        std::string last;     // the key of the member's value in the row before
        std::uint32_t place;  // and its place
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };

    void lay_out(sqlite3_stmt* stmt);
    std::uint32_t place_of(sqlite3_stmt* stmt, Member& member);
    std::uint32_t add_value(sqlite3_stmt* stmt, int column);
    // Throws unless that many more bytes fit under the bound.
    void check_room(std::size_t bytes) const;
    // Counts bytes now held; throws past the bound.
    void charge(std::size_t bytes);
    // A read of many rows would otherwise spend more on page faults than on its rows.
    void make_room();

    const std::size_t max_bytes_;
    std::size_t held_ = 0;
    RowTable table_;
    sqlite3_stmt* laid_out_for_ = nullptr;
    std::vector<Member> members_;
    // Values by their storage class and bytes: text "1", integer 1 and real 1.0 stay apart.
    std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> places_;
    std::string key_;
};

}  // namespace vardeko
