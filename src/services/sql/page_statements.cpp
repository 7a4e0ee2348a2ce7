#include "services/sql/page_statements.h"

#include <algorithm>
#include <iterator>

namespace vardeko {

namespace {

// Pragmas that report and set nothing, with or without an argument: it names what they report on.
constexpr const char* kReportPragmas[] = {
    "collation_list", "compile_options", "data_version", "database_list", "foreign_key_check", "foreign_key_list",
    "freelist_count", "function_list", "index_info", "index_list", "index_xinfo", "integrity_check", "module_list",
    "page_count", "pragma_list", "quick_check", "table_info", "table_list", "table_xinfo",
};

// Settings, which a pragma without an argument reads and one with an argument sets. Those that name
// a folder or file (temp_store_directory, data_store_directory, lock_proxy_file) are not even read:
// they hold for the whole process, and SQLite would put every connection's temporary files where a
// statement says.
constexpr const char* kSettingPragmas[] = {
    "analysis_limit", "application_id", "auto_vacuum", "automatic_index", "busy_timeout", "cache_size",
    "cache_spill", "cell_size_check", "checkpoint_fullfsync", "defer_foreign_keys", "encoding", "foreign_keys",
    "fullfsync", "hard_heap_limit", "ignore_check_constraints", "journal_mode", "journal_size_limit",
    "legacy_alter_table", "locking_mode", "max_page_count", "mmap_size", "page_size", "query_only",
    "read_uncommitted", "recursive_triggers", "reverse_unordered_selects", "schema_version", "secure_delete",
    "soft_heap_limit", "synchronous", "temp_store", "threads", "trusted_schema", "user_version",
    "wal_autocheckpoint", "writable_schema",
};

template <std::size_t N>
bool listed(const char* const (&names)[N], const char* name) {
    return std::any_of(std::begin(names), std::end(names), [name](const char* n) { return sqlite3_stricmp(n, name) == 0; });
}

bool reads_only(const char* pragma, const char* argument) {
    return listed(kReportPragmas, pragma) || (argument == nullptr && listed(kSettingPragmas, pragma));
}

// "fts3_tokenizer" in its two-argument form takes a tokenizer's address from the statement and calls
// through it, and in its one-argument form gives one away.
bool callable(const char* function) { return sqlite3_stricmp(function, "fts3_tokenizer") != 0; }

// Connecting a table-valued function (json_each, pragma_table_info) asks to write the schema table,
// which SQLite never lets a statement write: the connection is defensive and keeps its schema
// read-only.
bool names_schema_table(const char* table) { return sqlite3_stricmp(table, "sqlite_master") == 0; }

// Virtual machine steps between two looks at the clock: some ten thousand take well under a
// millisecond, and a look costs about as much as a few steps.
constexpr int kStepsPerLook = 10000;

}  // namespace

PageStatements::PageStatements(sqlite3* db) {
    sqlite3_set_authorizer(db, authorize, this);
    sqlite3_progress_handler(db, kStepsPerLook, progress, this);
}

PageStatements::Running::Running(PageStatements& statements, Clock::time_point deadline) : statements_(statements) {
    statements_.running_ = true;
    statements_.deadline_ = deadline;
    statements_.overran_ = false;
}

int PageStatements::authorize(void* self, int action, const char* first, const char* second, const char* database,
                              const char*) {
    const auto& statements = *static_cast<const PageStatements*>(self);
    if (!statements.running_) return SQLITE_OK;
    return statements.decide(action, first, second, database);
}

// A non-zero answer interrupts the statement, which then fails with SQLITE_INTERRUPT as after
// sqlite3_interrupt: a change interrupted inside a transaction takes the whole transaction back.
int PageStatements::progress(void* self) {
    auto& statements = *static_cast<PageStatements*>(self);
    if (!statements.running_ || Clock::now() < statements.deadline_) return 0;
    statements.overran_ = true;
    return 1;
}

// Everything not named here is refused: changes and removals of rows, schema statements, ANALYZE,
// REINDEX, and ATTACH and DETACH, by which a statement would reach another file (VACUUM and
// VACUUM INTO attach one too).
int PageStatements::decide(int action, const char* first, const char* second, const char* database) const {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_RECURSIVE:
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            return SQLITE_OK;
        case SQLITE_INSERT:
            return insertable(first, database) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_UPDATE:
            return names_schema_table(first) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_FUNCTION:
            return callable(second) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_PRAGMA:
            return reads_only(first, second) ? SQLITE_OK : SQLITE_DENY;
        default:
            return SQLITE_DENY;
    }
}

bool PageStatements::insertable(const char* table, const char* database) const {
    if (database == nullptr || sqlite3_stricmp(database, "main") != 0) return false;
    return std::any_of(insertable_.begin(), insertable_.end(),
                       [table](const std::string& name) { return sqlite3_stricmp(name.c_str(), table) == 0; });
}

}  // namespace vardeko
