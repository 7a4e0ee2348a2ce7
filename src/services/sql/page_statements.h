#pragma once
// What the page's statements may do on a connection, and how long they may run. They may read, add
// rows to the tables named for them, begin and end transactions and savepoints, and read pragmas:
// SQLite's authorizer refuses anything else ("not authorized") while the statement is prepared,
// before it changes anything. A statement still running at its request's deadline is interrupted.
// The host's own statements (migrations, connection settings, rollbacks) are neither asked about
// nor bounded.

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

namespace vardeko {

class PageStatements {
public:
    using Clock = std::chrono::steady_clock;

    // Puts the authorizer and the progress handler on the connection; the object must outlive the
    // connection's statements.
    explicit PageStatements(sqlite3* db);
    PageStatements(const PageStatements&) = delete;
    PageStatements& operator=(const PageStatements&) = delete;

    // The tables the page may add rows to; none until they are named.
    void allow_inserts_into(std::vector<std::string> tables) { insertable_ = std::move(tables); }

    // While a Running lasts, the connection prepares and runs the page's statements. SQLite prepares
    // a statement again when the schema changed, also while it steps, so one spans both.
    class Running {
    public:
        Running(PageStatements& statements, Clock::time_point deadline);
        ~Running() { statements_.running_ = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

        // Whether the deadline interrupted a statement.
        bool overran() const { return statements_.overran_; }

    private:
        PageStatements& statements_;
    };

private:
    static int authorize(void* self, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
    static int progress(void* self);
    int decide(int action, const char* first, const char* second, const char* database) const;
    bool insertable(const char* table, const char* database) const;

    bool running_ = false;
    Clock::time_point deadline_;
    bool overran_ = false;
    std::vector<std::string> insertable_;
};

}  // namespace vardeko
