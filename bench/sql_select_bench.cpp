// The summary page's read of stored record rows through the SQL service, for 10,000 and 100,000 rows:
// the whole `sql|select` request (query, answer text) beside SQLite alone stepping the same query
// and reading every value on a connection of its own, and the size of the answer the page receives.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/report_schema.h"
#include "services/sql/sql_service.h"
#include "support/test_host.h"

using namespace vardeko;

namespace {

// This sets the number of reports: 10,000 rows give 100 reports and 100,000 give 1,000.
constexpr int kRecordsPerReport = 100;
// With 5 rounds, the median is the third of the sorted times.
constexpr int kRounds = 5;

// The read of the summary page, as the page sends it.
constexpr const char* kReadQuery =
        "SELECT f.id_file, r.id_record, f.file_name, f.version, f.meta_org_name, f.meta_email, f.meta_report_id,"
        " f.meta_begin, f.meta_end, f.policy_domain, f.policy_adkim, f.policy_aspf, f.policy_p, f.policy_sp,"
        " f.policy_pct, f.policy_fo, f.created, r.row_source_ip, r.row_count, r.eval_disposition, r.eval_dkim,"
        " r.eval_spf, r.eval_reason, r.ids_header_from, r.ids_envelope_to, r.ids_envelope_from, r.results_dkim_json,"
        " r.results_spf_json FROM report_record as r LEFT OUTER JOIN report_file as f ON f.id_file = r.id_file"
        " WHERE f.meta_begin >= $1";

// Reports on 28 days with the values of real ones: texts, a NULL reason, the two JSON result lists.
constexpr const char* kFiles =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)"
        " INSERT INTO report_file (file_name, version, meta_org_name, meta_email, meta_report_id, meta_begin,"
        " meta_end, policy_domain, policy_adkim, policy_aspf, policy_p, policy_sp, policy_pct, policy_fo, created)"
        " SELECT 'bench-' || i || '.xml', '1.0', 'receiver.example', 'dmarc@receiver.example', 'bench-' || i,"
        " 1700000000 + (i % 28) * 86400, 1700086399 + (i % 28) * 86400, 'example.org', 'r', 'r', 'reject',"
        " 'reject', '100', '0', '2026-01-01T00:00:00Z' FROM n";
// The cross join gives every report_file row $1 records with id_record 1 to $1, source addresses
// cycling through 250 values and counts 1 to 50 stored as text.
constexpr const char* kRecords =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)"
        " INSERT INTO report_record (id_file, id_record, row_source_ip, row_count, eval_disposition, eval_dkim,"
        " eval_spf, eval_reason, ids_header_from, ids_envelope_to, ids_envelope_from, results_dkim_json,"
        " results_spf_json) SELECT f.id_file, n.i + 1, '192.0.2.' || (n.i % 250), CAST(1 + n.i % 50 AS TEXT),"
        " 'none', 'pass', 'fail', NULL, 'example.org', 'receiver.example', 'example.org',"
        " '[{\"domain\":\"example.org\",\"result\":\"pass\"}]', '[{\"domain\":\"example.org\",\"result\":\"fail\"}]'"
        " FROM report_file AS f, n";

// $1 is 0, and every seeded meta_begin is at least 1700000000, so the query reads every record
// row.
const Json kReadValues = Json::array({0});

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an odd count this is the middle value; for an even count it is the upper of the two
    // middle values.
    return values[values.size() / 2];
}

Outcome run(testing::TestHost& host, const char* operation, const char* query, const Json& values) {
    Outcome outcome = host.call(std::string("sql|") + operation,
                                {{"db", kReportDatabaseUrl}, {"query", query}, {"values", values}});
    if (auto* failure = std::get_if<Failure>(&outcome)) {
        std::fprintf(stderr, "sql|%s: %s\n", operation, failure->message.c_str());
        std::exit(1);
    }
    return outcome;
}

// The answer as the channel takes it.
RowTable select_rows(testing::TestHost& host) {
    // The request goes through answer as though sent by the main page, so the rows come back as
    // the RowTable the channel takes. Any other outcome ends the benchmark.
    Request request;
    request.name = "sql|select";
    request.args = {{"db", kReportDatabaseUrl}, {"query", kReadQuery}, {"values", kReadValues}};
    request.caller = testing::main_page();
    Outcome outcome = host.answer(std::move(request));
    if (auto* rows = std::get_if<RowTable>(&outcome)) return std::move(*rows);
    std::fprintf(stderr, "sql|select gave no rows\n");
    std::exit(1);
}

// SQLite alone: every row stepped and every value read as the service reads it.
double sqlite_alone(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, kReadQuery, -1, &statement, nullptr);
    // Binds $1 as a number, as the service takes the 0 in kReadValues.
    sqlite3_bind_double(statement, 1, 0);
    const auto start = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) bytes += sqlite3_column_int64(statement, column) & 1;
            else bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        }
    }
    const double seconds = seconds_since(start);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // A total of zero means no row was read, and the timing would mean nothing.
    if (bytes == 0) std::exit(1);
    return seconds;
}

void measure(int rows) {
    testing::TestHost host([](AppBuilder& b) {
        // The additions are passed along so that the report id index and the row triggers take
        // part, as in the program.
        b.service<SqlService>(MigrationRegistry{{kReportDatabaseUrl, report_database_migrations()}},
                              SchemaAdditions{{kReportDatabaseUrl, report_database_additions()}});
    });
    if (std::holds_alternative<Failure>(host.call("sql|load", {{"db", kReportDatabaseUrl}}))) std::exit(1);
    // rows / 100 reports are inserted, and then 100 records for each; 100,000 rows gives 1,000
    // reports.
    run(host, "execute", kFiles, {rows / kRecordsPerReport});
    run(host, "execute", kRecords, {kRecordsPerReport});

    std::vector<double> alone, service;
    RowTable answer;
    for (int round = 0; round < kRounds; ++round) {
        // The file under app_config named vardeko.db is the one the service opens for
        // kReportDatabaseUrl; it is read here on a connection of its own.
        alone.push_back(sqlite_alone(*host.folders().app_config / "vardeko.db"));
        const auto start = std::chrono::steady_clock::now();
        // The answer of the last round is kept to report its size.
        answer = select_rows(host);
        service.push_back(seconds_since(start));
    }
    const double ms_alone = median(alone) * 1e3, ms_service = median(service) * 1e3;
    // The table's size counts its value buffer plus one cell-sized entry for each cell; it is
    // printed beside the length of the answer as JSON objects.
    const double table_bytes = double(answer.values.size() + answer.cells.size() * sizeof answer.cells[0]);
    std::printf("sql read of %d record rows: %.1f ms for sql|select (answer %.1f MB, as JSON objects %.1f MB), "
                "%.1f ms for SQLite alone: %.1f times SQLite's time\n",
                rows, ms_service, table_bytes / 1e6, answer.json().size() / 1e6, ms_alone, ms_service / ms_alone);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Each size builds its own host and database from scratch.
    for (int rows : {10000, 100000}) measure(rows);
    return 0;
}
