#pragma once
// One prepared SQLite statement, and the text with which SQLite's failures reach the page.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/request.h"

namespace vardeko {

// A failure of the SQL service; its text is what the page receives.
struct SqlFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "error returned from database: (code: <extended code>) <message>" for the connection's last error.
[[noreturn]] void throw_database_error(sqlite3* db);

class Statement {
public:
    Statement() = default;
    // Prepares the first statement of text and tells through used how many bytes it took.
    // Text holding only white space and comments gives an empty statement.
    Statement(sqlite3* db, std::string_view text, std::size_t* used = nullptr, unsigned flags = 0);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    // True while the statement gives a row; throws on failure.
    bool step();
    // Ready to run again, with every parameter unbound.
    void reset();

    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text);
    void bind_blob(int index, const Bytes& bytes);

    std::int64_t column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    Bytes column_blob(int column) const;
    std::string column_text(int column) const;

private:
    void check(int rc) const;

    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vardeko
