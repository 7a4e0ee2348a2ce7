#pragma once
// The result rows of a select as the JSON text the page receives, written value by value as SQLite
// gives them: a read of many rows builds no tree of JSON values and copies no value twice.

#include <string>
#include <vector>

#include "services/sql/sqlite_statement.h"

namespace vardeko {

class RowsText {
public:
    RowsText() : text_("[") {}

    // Appends the statement's current row as one object: a member per result column name, in column
    // order; a repeated name keeps its first place and takes the later column's value.
    void add(const Statement& statement);
    // The list of every row added.
    std::string finish() &&;

private:
    struct Member {
        std::string key;  // the name as a JSON text, with its colon
        int column;       // the column whose value the member takes
    };

    // A read of many rows would otherwise spend more on page faults than on its rows.
    void make_room();
    void lay_out(sqlite3_stmt* stmt);
    void value(sqlite3_stmt* stmt, int column);

    std::string text_;
    sqlite3_stmt* laid_out_for_ = nullptr;
    std::vector<Member> members_;
};

}  // namespace vardeko
