#pragma once
// A connection to one database file with the service's settings: foreign keys on, a 5 s busy
// time-out, extended result codes, up to 100 query texts kept prepared, defensive mode, an
// untrusted schema and no extension loading. The page's statements (execute, select) only read
// and add rows, and end by their request's deadline; the host's own (exec, prepare) run as written.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "services/sql/page_statements.h"
#include "services/sql/sqlite_statement.h"
#include "services/sql/statement_cache.h"
#include "shell/request.h"

namespace vardeko {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

class SqliteConnection {
public:
    // Makes a new database file in write-ahead-log mode; SQLite keeps the mode in the file.
    static void create_file(const std::filesystem::path& file);

    using Clock = PageStatements::Clock;

    // Opens an existing database file. `page_rules` runs on the connection before the page's first
    // statement there: TEMP triggers that hold the rows the page adds to its tables' rules.
    explicit SqliteConnection(const std::filesystem::path& file, std::string page_rules = {});
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs every statement of a text that takes no values.
    void exec(const std::string& script);
    Statement prepare(std::string_view sql) { return Statement(db_.get(), sql); }

    // Runs every statement of the query; gives [rows affected, last insert id] of the connection.
    Outcome execute(const std::string& query, const Json& values);
    // The result rows of every statement of the query; throws SqlFailure with the channel's text for
    // a too large answer as soon as the rows read so far take more than max_bytes to hold.
    Outcome select(const std::string& query, const Json& values, std::size_t max_bytes);

    // The page's statements from now on serve a request that arrived at `arrived`: one still running
    // `bound` after that is interrupted and fails. Until this is called they are not bounded.
    void bound_page_request(Clock::time_point arrived, Clock::duration bound);

    bool in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }
    // Whether the connection still runs a statement.
    bool answers();

private:
    template <typename OnRow>
    void run(const std::string& query, const Json& values, OnRow on_row);

    // Declared first: every statement below is finalized before the connection closes.
    SqliteHandle db_;
    PageStatements page_;
    const std::string page_rules_;
    bool rows_guarded_ = false;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::duration bound_{};
    StatementCache cache_{100};
    Statement ping_;
};

}  // namespace vardeko
