#pragma once
// A connection to one database file with the service's settings: foreign keys on, a 5 s busy
// time-out, extended result codes, up to 100 query texts kept prepared, defensive mode, an
// untrusted schema and no extension loading. The page's statements (execute, select) only read
// and add rows; the host's own (exec, prepare) run as written.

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

    // Opens an existing database file.
    explicit SqliteConnection(const std::filesystem::path& file);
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

    bool in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }
    // Whether the connection still runs a statement.
    bool answers();

private:
    template <typename OnRow>
    void run(const std::string& query, const Json& values, OnRow on_row);

    // Declared first: every statement below is finalized before the connection closes.
    SqliteHandle db_;
    PageStatements page_;
    bool rows_guarded_ = false;
    StatementCache cache_{100};
    Statement ping_;
};

}  // namespace vardeko
