// A page statement ends: one still running when its request's bound has passed is interrupted and
// fails with a text that says so, and the database answers the requests after it. The bound is
// tighter here than the program's 30 s, so that the test is short.

#include <gtest/gtest.h>

#include <chrono>

#include "sql_host.h"
#include "support/report_statements.h"

namespace vardeko {
namespace {

using testing::SqlHost;

constexpr auto kBound = std::chrono::seconds(1);
const std::string kOverran =
        "error returned from database: (code: 9) interrupted: the statement ran longer than a request may take (1 s)";
const std::string kEndless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) ";

TEST(SqlRequestBound, InterruptsAnEndlessStatementAndAnswersTheNextRequest) {
    SqlHost sql({}, kMaxAnswerBytes, kBound);
    sql.load();
    struct Case {
        const char* operation;
        std::string query;
    };
    const Case cases[] = {
        {"select", kEndless + "SELECT count(*) FROM n"},
        {"execute", kEndless + "SELECT count(*) FROM n"},
        // Each number kept apart to leave out those seen before: a table that only grows.
        {"select", "WITH RECURSIVE n(i) AS (SELECT 1 UNION SELECT i + 1 FROM n) SELECT max(i) FROM n"},
        {"execute", kEndless + "INSERT INTO report_file (file_name) SELECT 'endless.xml' FROM n WHERE i = 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sql.error(c.operation, c.query), kOverran) << c.query;
        EXPECT_EQ(sql.select("SELECT count(*) AS n FROM report_file"), Json::parse(R"([{"n": 0}])")) << c.query;
    }
}

// An interrupted read leaves the page's transaction as it was; an interrupted change takes it back
// whole, as SQLite does, and the import's rollback then finds none to end. Either way the next
// report is stored.
TEST(SqlRequestBound, LeavesTheConnectionReadyForTheNextTransaction) {
    SqlHost sql({}, kMaxAnswerBytes, kBound);
    sql.load();
    const auto stored = [&] { return sql.select("SELECT group_concat(file_name, ' ') AS names FROM report_file"); };

    sql.execute("BEGIN");
    sql.execute("INSERT INTO report_file (file_name) VALUES ('kept.xml')");
    EXPECT_EQ(sql.error("select", kEndless + "SELECT count(*) FROM n"), kOverran);
    sql.execute("COMMIT");

    sql.execute("BEGIN");
    sql.execute("INSERT INTO report_file (file_name) VALUES ('undone.xml')");
    EXPECT_EQ(sql.error("execute", kEndless + "INSERT INTO report_file (file_name) SELECT 'x' FROM n WHERE i = 0"),
              kOverran);
    EXPECT_EQ(sql.error("execute", "ROLLBACK"),
              "error returned from database: (code: 1) cannot rollback - no transaction is active");
    EXPECT_EQ(stored(), Json::parse(R"([{"names": "kept.xml"}])"));

    sql.execute("BEGIN");
    sql.execute("INSERT INTO report_file (file_name) VALUES ('next.xml')");
    sql.execute("COMMIT");
    EXPECT_EQ(stored(), Json::parse(R"([{"names": "kept.xml next.xml"}])"));
}

}  // namespace
}  // namespace vardeko
