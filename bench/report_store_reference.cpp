// The import benchmark's database reference and its seed, on SQLite alone.
//
//   report_store_reference store <from> <to>   stores the reports of database <from> into a new
//       report database <to> as the import does, one transaction per report, in write-ahead-log
//       mode with full sync, with the page's statement texts; prints "<reports> <seconds>".
//   report_store_reference seed <file> <reports> <records>   makes a report database as the
//       program would (its migration and index), holding that many reports.

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/report_schema.h"
#include "services/sql/migrator.h"
#include "services/sql/sqlite_connection.h"
#include "support/report_statements.h"

using namespace vardeko;

namespace {

// Uses SQLite's message whenever a handle exists, because sqlite3_open can hand one back even when
// it fails. It ends the process with 1, so callers need no else branch.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
    std::exit(1);
}

// A new report database with the program's schema, then left to plain SQLite.
sqlite3* create_report_database(const char* file) {
    // Starts from a new file, so rows and migration records from an earlier run cannot remain; a
    // missing file only makes std::remove fail, and that is ignored.
    std::remove(file);
    SqliteConnection::create_file(file);
    {
        SqliteConnection connection(file);
        apply_migrations(connection, report_database_migrations());
        // The triggers in the additions are TEMP triggers, so they belong to this connection only
        // and do not apply on the plain handle opened below.
        connection.exec(report_database_additions().schema);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK) fail(db, file);
    // The synchronous setting belongs to the connection, so it is set on this handle, which does
    // the timed writes.
    if (sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "synchronous");
    return db;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) fail(db, sql);
    return statement;
}

// Only statements that return no rows pass, because any outcome other than SQLITE_DONE fails.
// Resetting and clearing the bindings leaves every parameter NULL until the next report binds it.
void run(sqlite3* db, sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) fail(db, sqlite3_sql(statement));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

// One stored report: its file row (15 values) and record rows (12 values each, without id_file).
struct Report {
    // file holds columns 1 to 15 of the report_file select, in the order of kReportFileInsert's 15
    // parameters. Each record holds the 12 values that are bound from parameter 2 on.
    std::vector<sqlite3_value*> file;
    std::vector<std::vector<sqlite3_value*>> records;
};

std::vector<sqlite3_value*> values_of(sqlite3_stmt* row, int first, int count) {
    std::vector<sqlite3_value*> values;
    // Each value is duplicated because a column value is only valid until the next step or reset
    // of its statement.
    for (int i = first; i < first + count; ++i) values.push_back(sqlite3_value_dup(sqlite3_column_value(row, i)));
    return values;
}

std::vector<Report> read_reports(const char* file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail(db, file);
    std::vector<Report> reports;
    sqlite3_stmt* files = prepare(db,
        "SELECT id_file, file_name, version, meta_org_name, meta_email, meta_report_id, meta_begin, meta_end,"
        " policy_domain, policy_adkim, policy_aspf, policy_p, policy_sp, policy_pct, policy_fo, created"
        " FROM report_file ORDER BY id_file");
    sqlite3_stmt* records = prepare(db,
        "SELECT id_record, row_source_ip, row_count, eval_disposition, eval_dkim, eval_spf, eval_reason,"
        " ids_header_from, ids_envelope_to, ids_envelope_from, results_dkim_json, results_spf_json"
        " FROM report_record WHERE id_file = ? ORDER BY id_record");
    while (sqlite3_step(files) == SQLITE_ROW) {
        // id_file (column 0) is only used to find the record rows; the new database gives each
        // report its own id.
        Report report{values_of(files, 1, 15), {}};
        sqlite3_bind_int64(records, 1, sqlite3_column_int64(files, 0));
        while (sqlite3_step(records) == SQLITE_ROW) report.records.push_back(values_of(records, 0, 12));
        // Reset lets the one record statement be stepped again for the next report, which rebinds
        // parameter 1.
        sqlite3_reset(records);
        reports.push_back(std::move(report));
    }
    sqlite3_finalize(records);
    sqlite3_finalize(files);
    sqlite3_close(db);
    return reports;
}

int store(const char* from, const char* to) {
    // Every report is read into memory before the clock starts, so only the writes are timed.
    const auto reports = read_reports(from);
    sqlite3* db = create_report_database(to);
    sqlite3_stmt* file_insert = prepare(db, testing::kReportFileInsert);
    sqlite3_stmt* record_insert = prepare(db, testing::kReportRecordInsert);
    const auto started = std::chrono::steady_clock::now();
    for (const auto& report : reports) {
        exec(db, "BEGIN");
        // Each report binds the same stored values; sqlite3_bind_value copies them into the
        // statement.
        for (int i = 0; i < 15; ++i) sqlite3_bind_value(file_insert, i + 1, report.file[i]);
        run(db, file_insert);
        // The record rows must name the id that this database has just given the report row.
        const auto id_file = sqlite3_last_insert_rowid(db);
        for (const auto& record : report.records) {
            sqlite3_bind_int64(record_insert, 1, id_file);
            for (int i = 0; i < 12; ++i) sqlite3_bind_value(record_insert, i + 2, record[i]);
            run(db, record_insert);
        }
        // One commit per report, so each report pays its own full-sync commit, as each report's
        // transaction in the import does.
        exec(db, "COMMIT");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    sqlite3_finalize(record_insert);
    sqlite3_finalize(file_insert);
    sqlite3_close(db);
    std::printf("%zu %.6f\n", reports.size(), seconds);
    return 0;
}

int seed(const char* file, long reports, long records) {
    sqlite3* db = create_report_database(file);
    sqlite3_stmt* file_insert = prepare(db, testing::kReportFileInsert);
    sqlite3_stmt* record_insert = prepare(db, testing::kReportRecordInsert);
    // The whole seed is one transaction, because its speed is not measured.
    exec(db, "BEGIN");
    for (long n = 0; n < reports; ++n) {
        // The reports are 60 seconds apart; for n = 2, id is "seed-2" and begin is 1600000120.
        const std::string id = "seed-" + std::to_string(n), begin = std::to_string(1600000000 + n * 60);
        // A null pointer given to sqlite3_bind_text binds NULL, so the second file value and the
        // three near the end are stored as NULL.
        const char* texts[15] = {"seed.xml", nullptr, "seed.example", "dmarc@seed.example", id.c_str(), begin.c_str(),
                                 begin.c_str(), "example.org", "r", "s", "none", nullptr, nullptr, nullptr,
                                 "2025-01-01T00:00:00.000Z"};
        // SQLITE_TRANSIENT makes SQLite copy the text, because id and begin are rebuilt on each
        // pass of the loop.
        for (int i = 0; i < 15; ++i) sqlite3_bind_text(file_insert, i + 1, texts[i], -1, SQLITE_TRANSIENT);
        run(db, file_insert);
        const auto id_file = sqlite3_last_insert_rowid(db);
        // Only parameters 1 to 4 are bound, so the remaining record columns stay NULL; id_record
        // runs from 1 within each report.
        for (long r = 1; r <= records; ++r) {
            sqlite3_bind_int64(record_insert, 1, id_file);
            sqlite3_bind_int64(record_insert, 2, r);
            sqlite3_bind_text(record_insert, 3, "192.0.2.1", -1, SQLITE_STATIC);
            sqlite3_bind_text(record_insert, 4, "1", -1, SQLITE_STATIC);
            run(db, record_insert);
        }
    }
    exec(db, "COMMIT");
    sqlite3_finalize(record_insert);
    sqlite3_finalize(file_insert);
    sqlite3_close(db);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "store" && argc == 4) return store(argv[2], argv[3]);
    // std::atol gives 0 for text that is not a number, so seed then makes a database with no
    // reports.
    if (command == "seed" && argc == 5) return seed(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    std::fprintf(stderr, "usage: %s store <from> <to> | seed <file> <reports> <records>\n", argv[0]);
    // A wrong command or argument count gives 2, which differs from the 1 that fail gives.
    return 2;
}
