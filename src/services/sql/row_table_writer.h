#pragma once
// The result rows of a select in table form, written value by value as SQLite gives them: each
// distinct value is turned into JSON text once, however many rows it stands in.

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
    // Appends the statement's current row: a member per result column name, in column order; a
    // repeated name keeps its first place and takes the later column's value.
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
    // A read of many rows would otherwise spend more on page faults than on its rows.
    void make_room();

    RowTable table_;
    sqlite3_stmt* laid_out_for_ = nullptr;
    std::vector<Member> members_;
    // Values by their storage class and bytes: text "1", integer 1 and real 1.0 stay apart.
    std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> places_;
    std::string key_;
};

}  // namespace vardeko
