// Statements reach nothing of SQLite's beyond the database's own data: no tokenizer's address to read
// or plant, no extension to load, no write to the schema or the pages under the connection.

#include <gtest/gtest.h>

#include "sql_host.h"

namespace vardeko {
namespace {

using testing::SqlHost;

TEST(SqlEngineReach, RefusesStatementsThatReachTheEngineItselfAndTheHostGoesOn) {
    SqlHost sql;
    sql.load();
    const std::string refused = "error returned from database: (code: 1) not authorized to use function: ";
    struct Case {
        const char* query;
        std::string failure;
    };
    const Case cases[] = {
        // The two-argument form plants the address the next fts3 table calls through.
        {"SELECT fts3_tokenizer('simple', x'4141414141414141')", refused + "fts3_tokenizer"},
        {"SELECT hex(fts3_tokenizer('simple'))", refused + "fts3_tokenizer"},
        {"SELECT FTS3_Tokenizer('porter')", refused + "FTS3_Tokenizer"},
        {"SELECT load_extension('/nonexistent/library.so')", "error returned from database: (code: 1) not authorized"},
        {"PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE report_file (x)' WHERE name = 'report_file'",
         "error returned from database: (code: 23) not authorized"},
        {"UPDATE sqlite_schema SET sql = 'CREATE TABLE report_file (x)' WHERE name = 'report_file'",
         "error returned from database: (code: 1) table sqlite_master may not be modified"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sql.error("execute", c.query), c.failure) << c.query;
        EXPECT_EQ(sql.error("select", c.query), c.failure) << c.query;
    }
    EXPECT_EQ(sql.execute("INSERT INTO report_file (file_name) VALUES ($1)", {"a.xml"}), Json::array({1, 1}));
}

}  // namespace
}  // namespace vardeko
