#include "services/sql/row_guard.h"

#include <fmt/format.h>

#include "services/sql/migrator.h"

namespace vardeko {

namespace {

// The page's tables: not SQLite's own, nor views, virtual tables and their shadow tables, which take
// no trigger or no rows from a statement, nor the migration records, whose forged row would stop
// the next start.
const std::string kPageTables = fmt::format(
        "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table'"
        " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> '{}'",
        kMigrationTable);

std::string identifier(std::string_view name) {
    std::string text = "\"";
    for (char c : name) {
        if (c == '"') text += '"';
        text += c;
    }
    return text += '"';
}

void guard(SqliteConnection& connection, const std::string& table) {
    connection.exec(fmt::format(
            "CREATE TEMP TRIGGER IF NOT EXISTS {} BEFORE DELETE ON main.{} BEGIN SELECT RAISE(ABORT, 'not authorized'); END",
            identifier(table + " keeps its rows"), identifier(table)));
}

}  // namespace

std::vector<std::string> guard_stored_rows(SqliteConnection& connection) {
    connection.exec("PRAGMA recursive_triggers = ON");
    std::vector<std::string> tables;
    {
        Statement names = connection.prepare(kPageTables);
        while (names.step()) tables.push_back(names.column_text(0));
    }
    for (const auto& table : tables) guard(connection, table);
    return tables;
}

}  // namespace vardeko
