/*
 * These tests show how the SQL service's execute, select and close requests follow one
 * connection's transaction. BEGIN, COMMIT and ROLLBACK report SQLite's own errors, and a failing
 * statement leaves its transaction open. Requests sent without waiting run in the order they
 * arrive, and a close or a second load of an address ends what is open. One helper builds a report
 * record; the other dispatches a request straight to the host and answers through a promise, so
 * that many requests can be in flight at once. read_directly uses a separate connection, so it
 * sees only committed rows.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "sql_host.h"
#include "shell/request_thread.h"
#include "support/report_statements.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::read_directly;
using testing::SqlHost;
using testing::TempDir;

// This builds the thirteen values for kReportRecordInsert, with the file and record ids first;
// those two form the key that a repeated record breaks.
Json record(int id_file, int id_record) {
    return {id_file, id_record, "192.0.2.1", "3", "none", "pass", "fail", nullptr, "example.org", nullptr,
            "example.org", R"([{"domain":"example.org","result":"pass"}])", "[]"};
}

// Sends a request without waiting for it, as the page does when it has several in flight.
std::future<Outcome> send(SqlHost& sql, const std::string& operation, const std::string& query, Json values = Json::array()) {
    // The promise is held by a shared pointer captured in the reply, so it outlives this call on
    // whichever thread the answer comes.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto answer = promise->get_future();
    Request request;
    request.name = "sql|" + operation;
    request.args = {{"db", sql.address()}, {"query", query}, {"values", std::move(values)}};
    request.caller = testing::main_page();
    sql.test().host().dispatch(std::move(request), Reply([promise](Outcome o) { promise->set_value(std::move(o)); }));
    return answer;
}

// Each transaction statement is checked against the connection's real state and not against a
// count kept by the service.
TEST(SqlTransactions, BeginAndCommitFollowTheConnectionsTransaction) {
    SqlHost sql;
    sql.load();
    sql.execute("BEGIN");
    // A second BEGIN fails without ending the first.
    EXPECT_EQ(sql.error("execute", "BEGIN"),
              "error returned from database: (code: 1) cannot start a transaction within a transaction");
    sql.execute("COMMIT");  // the first transaction was still open
    EXPECT_EQ(sql.error("execute", "COMMIT"),
              "error returned from database: (code: 1) cannot commit - no transaction is active");
    EXPECT_EQ(sql.error("execute", "ROLLBACK"),
              "error returned from database: (code: 1) cannot rollback - no transaction is active");
}

// A failed insert leaves its transaction open: what ran before it stays uncommitted until the page
// ends the transaction, and only COMMIT keeps it.
TEST(SqlTransactions, AKeyViolationKeepsTheTransactionOpenUntilItsEnd) {
    // The same steps end once with COMMIT and once with ROLLBACK, each run in a fresh folder so
    // that the counts start at zero.
    for (const std::string end : {"COMMIT", "ROLLBACK"}) {
        SCOPED_TRACE(end);
        TempDir folder;
        const fs::path file = folder / "reports.db";
        SqlHost sql(file);
        sql.load();
        sql.execute("BEGIN");
        sql.execute("INSERT INTO report_file (file_name) VALUES ($1)", {"a.xml"});
        // The answer [1, 1] is one row changed with row id 1.
        EXPECT_EQ(sql.execute(testing::kReportRecordInsert, record(1, 1)), Json::array({1, 1}));
        EXPECT_EQ(sql.error("execute", testing::kReportRecordInsert, record(1, 1)),
                  "error returned from database: (code: 1555) UNIQUE constraint failed: "
                  "report_record.id_file, report_record.id_record");
        // The file still holds no record while the page's own connection, inside the transaction,
        // sees one.
        EXPECT_EQ(read_directly(file, "SELECT count(*) FROM report_record"), "0");
        EXPECT_EQ(sql.select("SELECT count(*) AS n FROM report_record"), Json::parse(R"([{"n": 1}])"));

        sql.execute(end);
        // After COMMIT both the file row and the first record are kept, after ROLLBACK neither,
        // even though the failed insert came between them.
        const std::string kept = end == "COMMIT" ? "1" : "0";
        EXPECT_EQ(read_directly(file, "SELECT count(*) FROM report_record"), kept);
        EXPECT_EQ(read_directly(file, "SELECT count(*) FROM report_file"), kept);
    }
}

// Sent from a thread that reads requests, the changes run there while the database is idle and the
// read waits for the database's thread: the order holds across both.
TEST(SqlTransactions, RequestsInFlightRunInArrivalOrderOnOneConnection) {
    // The same requests are sent once from a thread marked as a request thread and once from a
    // plain thread.
    for (const bool from_request_thread : {false, true}) {
        SCOPED_TRACE(from_request_thread ? "from a request thread" : "from another thread");
        TempDir folder;
        const fs::path file = folder / "reports.db";
        SqlHost sql(file);
        sql.load();
        std::vector<std::future<Outcome>> answers;
        auto send_all = [&] {
            if (from_request_thread) mark_request_thread();
            answers.push_back(send(sql, "execute", "BEGIN"));
            // Answered before the request was handed on: it ran on the thread that sent it.
            if (from_request_thread) {
                // A zero wait only checks the state: ready means the BEGIN was answered before
                // send returned.
                EXPECT_EQ(answers.back().wait_for(std::chrono::seconds(0)), std::future_status::ready);
            }
            answers.push_back(send(sql, "execute", "INSERT INTO report_file (file_name) VALUES ($1)", {"a.xml"}));
            for (int i = 1; i <= 40; ++i) answers.push_back(send(sql, "execute", testing::kReportRecordInsert, record(1, i)));
            answers.push_back(send(sql, "select", "SELECT max(id_record) AS last FROM report_record"));
            for (int i = 41; i <= 50; ++i) answers.push_back(send(sql, "execute", testing::kReportRecordInsert, record(1, i)));
            answers.push_back(send(sql, "select", "SELECT count(*) AS n FROM report_record"));
            answers.push_back(send(sql, "execute", "COMMIT"));
        };
        // Every request is sent before any answer is awaited, so they are all in flight together.
        std::thread(send_all).join();

        for (std::size_t i = 0; i < answers.size(); ++i) {
            ASSERT_EQ(answers[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
            const Outcome outcome = answers[i].get();
            ASSERT_FALSE(std::holds_alternative<Failure>(outcome)) << i << ": " << std::get<Failure>(outcome).message;
            const Json answer = json_of(outcome);
            // The answers run 0 BEGIN, 1 file insert, 2 to 41 records 1 to 40, 42 the max, 43 to
            // 52 records 41 to 50, 53 the count and 54 COMMIT. So the row id is i - 1 before the
            // select and i - 2 after it; for example, answer 43 is record 41.
            if ((i >= 2 && i < 42) || (i >= 43 && i < 53)) {
                EXPECT_EQ(answer, Json::array({1, static_cast<int>(i < 42 ? i - 1 : i - 2)})) << i;  // row ids in order
            } else if (i == 42) {
                EXPECT_EQ(answer, Json::parse(R"([{"last": 40}])"));
            } else if (i == 53) {
                EXPECT_EQ(answer, Json::parse(R"([{"n": 50}])"));
            }
        }
        // Fifty committed rows, seen from another connection, show that COMMIT ran last.
        EXPECT_EQ(read_directly(file, "SELECT count(*) FROM report_record"), "50");
    }
}

TEST(SqlClose, ClosesOneOrEveryDatabaseAndRefusesLaterRequests) {
    TempDir folder;
    const fs::path file = folder / "reports.db";
    SqlHost sql(file);
    sql.load();
    const std::string other = "sqlite:other.db";
    // A second database in the same folder, closed later by the close that names no address.
    sql.test().ok("sql|load", {{"db", other}});

    sql.execute("BEGIN");
    sql.execute("INSERT INTO report_file (file_name) VALUES ($1)", {"lost.xml"});
    // Closing ends the open transaction: the inserted row never reaches the file and the WAL file
    // is gone.
    EXPECT_EQ(sql.test().ok("sql|close", {{"db", sql.address()}}), true);
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_EQ(read_directly(file, "SELECT count(*) FROM report_file"), "0");  // its transaction ended with it
    // The address is still known but its pool is closed, so the error comes from the pool, while
    // an address never loaded gives "not loaded".
    EXPECT_EQ(sql.error("select", "SELECT 1"), "attempted to acquire a connection on a closed pool");
    EXPECT_EQ(sql.test().error("sql|close", {{"db", "sqlite:never.db"}}), "database sqlite:never.db not loaded");

    // A close without an address closes every loaded database, here other.db as well.
    EXPECT_EQ(sql.test().ok("sql|close"), true);
    EXPECT_EQ(sql.test().error("sql|select", {{"db", other}, {"query", "SELECT 1"}}),
              "attempted to acquire a connection on a closed pool");

    sql.load();  // a new open replaces the closed one
    EXPECT_EQ(sql.select("SELECT count(*) AS n FROM report_file"), Json::parse(R"([{"n": 0}])"));
}

TEST(SqlClose, AnotherOpenOfTheAddressRunsWhatWaitsThenReplacesTheConnection) {
    TempDir folder;
    const fs::path file = folder / "reports.db";
    SqlHost sql(file);
    sql.load();
    sql.execute("BEGIN");
    // The insert is sent without waiting, so it is still queued when the same address is loaded
    // again.
    auto insert = send(sql, "execute", "INSERT INTO report_file (file_name) VALUES ($1)", {"lost.xml"});
    sql.load();
    // The second load first runs the waiting insert, which succeeds, and then replaces the
    // connection, which ends the open transaction without a commit.
    EXPECT_TRUE(std::holds_alternative<Json>(insert.get()));
    EXPECT_EQ(sql.select("SELECT count(*) AS n FROM report_file"), Json::parse(R"([{"n": 0}])"));
    // The new connection has no transaction, so the COMMIT left over from the old one fails.
    EXPECT_EQ(sql.error("execute", "COMMIT"), "error returned from database: (code: 1) cannot commit - no transaction is active");
}

}  // namespace
}  // namespace vardeko
