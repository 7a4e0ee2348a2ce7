#include "services/sql/sqlite_connection.h"

#include <fmt/format.h>

#include "services/sql/row_guard.h"
#include "services/sql/row_table_writer.h"
#include "services/sql/sql_values.h"

namespace vardeko {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kForeignKeysOn = "PRAGMA foreign_keys = ON; ";

void switch_option(sqlite3* db, int option, int on) {
    if (sqlite3_db_config(db, option, on, nullptr) != SQLITE_OK) throw_database_error(db);
}

// Defensive mode keeps statements from corrupting the file (a writable schema, writes to the pages);
// an untrusted schema lets no function with side effects run from a view or trigger a file brought
// along; no extension is loaded by statement.
void harden(sqlite3* db) {
    switch_option(db, SQLITE_DBCONFIG_DEFENSIVE, 1);
    switch_option(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
    switch_option(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
}

SqliteHandle open_handle(const std::filesystem::path& file, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    SqliteHandle handle(db);  // SQLite gives a handle also when the open fails
    sqlite3_extended_result_codes(db, 1);
    if (rc != SQLITE_OK) throw_database_error(db);
    harden(db);
    return handle;
}

void exec_on(sqlite3* db, const char* script) {
    if (sqlite3_exec(db, script, nullptr, nullptr, nullptr) != SQLITE_OK) throw_database_error(db);
}

std::string overrun_text(SqliteConnection::Clock::duration bound) {
    return fmt::format("error returned from database: (code: {}) interrupted: the statement ran longer than a "
                       "request may take ({:g} s)",
                       SQLITE_INTERRUPT, std::chrono::duration<double>(bound).count());
}

// Resets a statement when its run ends, also by a failure, so it holds no lock and no values.
struct ResetWhenDone {
    Statement& statement;
    ~ResetWhenDone() { statement.reset(); }
};

}  // namespace

void SqliteConnection::create_file(const std::filesystem::path& file) {
    auto handle = open_handle(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    exec_on(handle.get(), "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; ");
}

// Without SQLite's own locking, which takes a lock for every value read: the connection's queue
// lets only one thread at a time use it.
SqliteConnection::SqliteConnection(const std::filesystem::path& file, std::string page_rules)
    : db_(open_handle(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)),
      page_(db_.get()),
      page_rules_(std::move(page_rules)) {
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    exec_on(db_.get(), kForeignKeysOn);
    ping_ = Statement(db_.get(), "SELECT 1");
}

void SqliteConnection::exec(const std::string& script) { exec_on(db_.get(), script.c_str()); }

void SqliteConnection::bound_page_request(Clock::time_point arrived, Clock::duration bound) {
    deadline_ = arrived + bound;
    bound_ = bound;
}

template <typename OnRow>
void SqliteConnection::run(const std::string& query, const Json& values, OnRow on_row) {
    // At the page's first statement on the connection: by then the host's migrations, which run on
    // the first connection before the page has it, have made the tables.
    if (!rows_guarded_) {
        page_.allow_inserts_into(guard_stored_rows(*this));
        if (!page_rules_.empty()) exec(page_rules_);
        rows_guarded_ = true;
    }
    PageStatements::Running running(page_, deadline_);
    try {
        PreparedQuery& prepared = cache_.get(query);
        std::size_t plain_used = 0;
        for (std::size_t i = 0; Statement* statement = prepared.statement(db_.get(), i); ++i) {
            ResetWhenDone reset{*statement};
            bind_values(*statement, values, plain_used);
            while (statement->step()) on_row(*statement);
        }
    } catch (const SqlFailure&) {
        if (running.overran()) throw SqlFailure(overrun_text(bound_));
        throw;
    }
}

Outcome SqliteConnection::execute(const std::string& query, const Json& values) {
    run(query, values, [](const Statement&) {});
    return Json::array({sqlite3_changes64(db_.get()), sqlite3_last_insert_rowid(db_.get())});
}

Outcome SqliteConnection::select(const std::string& query, const Json& values, std::size_t max_bytes) {
    // Written straight from SQLite's values: the host's JSON objects sort their members, a row keeps its
    // column order.
    RowTableWriter rows(max_bytes);
    run(query, values, [&rows](const Statement& statement) { rows.add(statement); });
    return std::move(rows).finish();
}

bool SqliteConnection::answers() {
    ResetWhenDone reset{ping_};
    try {
        return ping_.step();
    } catch (const SqlFailure&) {
        return false;
    }
}

}  // namespace vardeko
