#pragma once
// What the page's statements may do on a connection: read, add rows to the tables named for it,
// begin and end transactions and savepoints, and read pragmas. SQLite's authorizer refuses anything
// else ("not authorized") while the statement is prepared, before it changes anything. The host's
// own statements (migrations, connection settings, rollbacks) are not asked about.

#include <sqlite3.h>

#include <string>
#include <vector>

namespace vardeko {

class PageStatements {
public:
    // Puts the authorizer on the connection; the object must outlive the connection's statements.
    explicit PageStatements(sqlite3* db);
    PageStatements(const PageStatements&) = delete;
    PageStatements& operator=(const PageStatements&) = delete;

    // The tables the page may add rows to; none until they are named.
    void allow_inserts_into(std::vector<std::string> tables) { insertable_ = std::move(tables); }

    // While a turn lasts, the connection prepares and runs the page's statements. SQLite prepares a
    // statement again when the schema changed, also while it steps, so a turn spans both.
    class Turn {
    public:
        explicit Turn(PageStatements& statements) : statements_(statements) { statements_.page_turn_ = true; }
        ~Turn() { statements_.page_turn_ = false; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        PageStatements& statements_;
    };

private:
    static int authorize(void* self, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
    int decide(int action, const char* first, const char* second, const char* database) const;
    bool insertable(const char* table, const char* database) const;

    bool page_turn_ = false;
    std::vector<std::string> insertable_;
};

}  // namespace vardeko
