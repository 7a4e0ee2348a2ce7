/*
 * Opens the database file over a raw SQLite connection of its own for each call, outside the
 * program's services, and reports problems as non-fatal test failures rather than throwing. Direct
 * owns that connection for the span of one call. dump_directly builds one text from the schema
 * rows and then every table's rows in rowid order, with lines_of doing the formatting, so two
 * dumps can be compared as strings.
 */
#include "support/direct_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

namespace vardeko::testing {

namespace {

// Closes on destruction even when the open failed, since SQLite can hand back a handle in that
// case too.
struct Direct {
    explicit Direct(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
    }
    ~Direct() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

// Each row of the query as its values' storage classes and texts, one line per row.
std::string lines_of(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // A statement that does not prepare records a failure and gives an empty text.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        return {};
    }
    std::string lines;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            // Each value becomes its storage-class code, a colon, its text and a bar, so an
            // integer 5 and a text "5" give different lines; for example the row (1, 'a') gives
            // "1:1|3:a|".
            lines += std::to_string(sqlite3_column_type(stmt, column)) + ':';
            // Appending by byte count keeps embedded NUL bytes of blobs; a NULL value leaves only
            // its code.
            if (text != nullptr) lines.append(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
            lines += '|';
        }
        lines += '\n';
    }
    sqlite3_finalize(stmt);
    return lines;
}

std::vector<std::string> table_names(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> names;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

}  // namespace

void run_directly(const std::filesystem::path& file, const std::string& sql) {
    Direct direct(file);
    char* message = nullptr;
    if (sqlite3_exec(direct.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (message ? message : "");
    sqlite3_free(message);
}

std::string read_directly(const std::filesystem::path& file, const std::string& sql) {
    Direct direct(file);
    sqlite3_stmt* stmt = nullptr;
    std::string value;
    // Only the first row's first column is read; a query with no rows counts as a failure, and a
    // NULL value leaves the empty string.
    if (sqlite3_prepare_v2(direct.db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(stmt, 0)) value = reinterpret_cast<const char*>(text);
    } else {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(direct.db);
    }
    sqlite3_finalize(stmt);
    return value;
}

std::string dump_directly(const std::filesystem::path& file) {
    Direct direct(file);
    std::string dump = lines_of(direct.db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    for (const auto& table : table_names(direct.db)) {
        std::string quoted;
        // Doubling each double quote makes any table name a valid quoted identifier: a"b becomes
        // "a""b".
        for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        // Ordering by rowid gives the rows a stable order, and listing rowid first keeps each
        // row's identity in the dump.
        dump += table + '\n' + lines_of(direct.db, "SELECT rowid, * FROM \"" + quoted + "\" ORDER BY rowid");
    }
    return dump;
}

}  // namespace vardeko::testing
