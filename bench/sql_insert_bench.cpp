// Report inserts per second through the SQL service: per report one transaction with the file
// row and ten record rows, each statement a request of its own through the page's dispatch,
// each awaited before the next, as the import sends them.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/report_schema.h"
#include "services/sql/sql_service.h"
#include "support/test_host.h"
#include "support/report_statements.h"

using namespace vardeko;

namespace {

// 2,000 reports of 10 records each. With BEGIN, the file row and COMMIT, each report sends 13
// requests, 26,000 in all.
constexpr int kReports = 2000;
constexpr int kRecordsPerReport = 10;

// Any failed request ends the benchmark with 1; the answer is copied only when the caller asks for
// it.
void run(testing::TestHost& host, const std::string& query, Json values, Json* answer = nullptr) {
    Outcome outcome = host.call("sql|execute", {{"db", kReportDatabaseUrl}, {"query", query}, {"values", std::move(values)}});
    if (auto* failure = std::get_if<Failure>(&outcome)) {
        std::fprintf(stderr, "%s: %s\n", query.c_str(), failure->message.c_str());
        std::exit(1);
    }
    if (answer != nullptr) *answer = std::get<Json>(outcome);
}

void insert_report(testing::TestHost& host, int n) {
    // BEGIN and COMMIT are requests of their own, so the transaction spans every request of the
    // report on the service's database.
    run(host, "BEGIN", Json::array());
    Json inserted;
    run(host, testing::kReportFileInsert,
        {"report-" + std::to_string(n) + ".xml", "1.0", "Mail Org", "dmarc@mail.example", "id-" + std::to_string(n),
         std::to_string(1700000000 + n * 86400), std::to_string(1700086399 + n * 86400), "example.org", "r", "r",
         "none", nullptr, "100", "0", "2025-03-03T12:00:00.000Z"},
        &inserted);
    // The second element of the execute answer is used as the new report's id_file for its record
    // rows.
    const Json id_file = inserted[1];
    for (int r = 1; r <= kRecordsPerReport; ++r)
        run(host, testing::kReportRecordInsert,
            {id_file, r, "192.0.2." + std::to_string(r), "3", "none", "pass", "fail", nullptr, "example.org", nullptr,
             "example.org", R"([{"domain":"example.org","result":"pass"}])", R"([{"domain":"example.org","result":"fail"}])"});
    run(host, "COMMIT", Json::array());
}

}  // namespace

int main() {
    testing::TestHost host([](AppBuilder& b) {
        b.service<SqlService>(MigrationRegistry{{kReportDatabaseUrl, report_database_migrations()}});
    });
    // The database has to be loaded before any execute request is sent.
    if (std::holds_alternative<Failure>(host.call("sql|load", {{"db", kReportDatabaseUrl}}))) return 1;

    const auto started = std::chrono::steady_clock::now();
    for (int n = 0; n < kReports; ++n) insert_report(host, n);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const int requests = kReports * (kRecordsPerReport + 3);
    std::printf("sql report inserts: %d reports (%d requests) in %.3f s: %.0f reports/s, %.1f us per request\n",
                kReports, requests, seconds, kReports / seconds, seconds * 1e6 / requests);
    return 0;
}
