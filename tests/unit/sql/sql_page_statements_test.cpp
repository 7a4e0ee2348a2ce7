// The page's statements read the stored reports and add new ones, and nothing else: whatever would
// change or remove a stored row, the schema or the connection's settings is refused before it runs.

#include <gtest/gtest.h>

#include "sql_host.h"
#include "support/report_statements.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::dump_directly;
using testing::read_directly;
using testing::run_directly;
using testing::SqlHost;
using testing::TempDir;

const std::string kRefused = "error returned from database: (code: 23) not authorized";
// A REPLACE is refused as it would remove the row it conflicts with, and its statement undone.
const std::string kReplaceRefused = "error returned from database: (code: 1811) not authorized";
// SQLite's own words for the database a VACUUM attaches while it runs.
const std::string kVacuumRefused = "error returned from database: (code: 23) authorization denied";
const std::string kNoReport = "error returned from database: (code: 1811) report_record.id_file names no report_file row";
const std::string kChosenId = "error returned from database: (code: 1811) report_file.id_file is given by the database";

Json file_row(const std::string& report_id) {
    return {report_id + ".xml", "1.0", "Receiver", "dmarc@receiver.example", report_id, "1700000000", "1700086399",
            "example.org", "r", "r", "none", nullptr, "100", "0", "2025-03-03T12:00:00.000Z"};
}

Json record_row(std::int64_t id_file, int id_record) {
    return {id_file, id_record, "192.0.2.1", "3", "none", "pass", "fail", nullptr, "example.org", nullptr,
            "example.org", R"([{"domain":"example.org","result":"pass"}])", "[]"};
}

// Reports of two records each, stored as the page stores them.
void store_reports(SqlHost& sql, int count) {
    for (int report = 1; report <= count; ++report) {
        sql.execute("BEGIN");
        const std::int64_t id_file = sql.execute(testing::kReportFileInsert, file_row("r-" + std::to_string(report)))[1];
        for (int record = 1; record <= 2; ++record) sql.execute(testing::kReportRecordInsert, record_row(id_file, record));
        sql.execute("COMMIT");
    }
}

// What the connection's settings are, as the page reads them.
Json settings(SqlHost& sql) {
    return sql.select("PRAGMA journal_mode; PRAGMA synchronous; PRAGMA foreign_keys; PRAGMA recursive_triggers;"
                      " PRAGMA locking_mode; PRAGMA writable_schema; PRAGMA user_version; PRAGMA query_only");
}

// The program on a database that outlives it, holding two stored reports.
class SqlPageStatements : public ::testing::Test {
protected:
    void SetUp() override {
        sql.load();
        store_reports(sql, 2);
    }

    TempDir machine;
    const fs::path file = machine / "vardeko.db";
    SqlHost sql{file};
};

TEST_F(SqlPageStatements, RefusesWhatWouldChangeOrRemoveStoredReportsTheSchemaOrTheSettings) {
    const std::string before = dump_directly(file);
    const Json settings_before = settings(sql);

    struct Case {
        const char* query;
        const std::string& failure;
    };
    const Case cases[] = {
        {"DELETE FROM report_record", kRefused},
        {"DELETE FROM report_file WHERE id_file = 1", kRefused},
        {"UPDATE report_file SET meta_org_name = 'forged'", kRefused},
        {"INSERT INTO report_record (id_file, id_record) VALUES (1, 1) ON CONFLICT DO UPDATE SET row_count = '0'", kRefused},
        {"INSERT OR REPLACE INTO report_file (id_file, file_name) SELECT id_file, 'replaced' FROM report_file", kReplaceRefused},
        {"REPLACE INTO report_record (id_file, id_record, row_count) VALUES (2, 1, '0')", kReplaceRefused},
        {"INSERT OR REPLACE INTO report_record (rowid, id_file, id_record) VALUES (1, 2, 99)", kReplaceRefused},
        {"DROP TABLE report_record", kRefused},
        {"DROP INDEX id_file_index", kRefused},
        {"ALTER TABLE report_file RENAME TO gone", kRefused},
        {"ALTER TABLE report_file ADD COLUMN forged TEXT", kRefused},
        {"CREATE TABLE forged (x)", kRefused},
        {"CREATE INDEX forged ON report_file (file_name)", kRefused},
        {"CREATE VIEW forged AS SELECT 1", kRefused},
        {"CREATE TRIGGER forged AFTER INSERT ON report_file BEGIN SELECT 1; END", kRefused},
        {"CREATE TEMP TABLE forged (x)", kRefused},
        {"CREATE TEMP TRIGGER forged BEFORE INSERT ON report_file BEGIN SELECT RAISE(IGNORE); END", kRefused},
        {"CREATE VIRTUAL TABLE temp.forged USING fts3(x)", kRefused},
        {"PRAGMA journal_mode = OFF", kRefused},
        {"PRAGMA synchronous = OFF", kRefused},
        {"PRAGMA main.synchronous(0)", kRefused},
        {"PRAGMA locking_mode = EXCLUSIVE", kRefused},
        {"PRAGMA writable_schema = ON", kRefused},
        {"PRAGMA user_version = 7", kRefused},
        {"PRAGMA recursive_triggers = OFF", kRefused},
        {"PRAGMA foreign_keys = OFF", kRefused},
        {"PRAGMA query_only = ON", kRefused},
        {"PRAGMA optimize", kRefused},
        {"ANALYZE", kRefused},
        {"REINDEX", kRefused},
        // It may renumber the hidden row ids of the report records.
        {"VACUUM", kVacuumRefused},
        {"DETACH temp", kRefused},
        // A forged migration record would stop the next start; a forged sequence its inserts.
        {"INSERT INTO _schema_migrations (version, description, success, checksum, execution_time)"
         " VALUES (2, 'forged', FALSE, x'00', 0)",
         kRefused},
        {"INSERT INTO sqlite_sequence (name, seq) VALUES ('report_file', 9223372036854775807)", kRefused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sql.error("execute", c.query), c.failure) << c.query;
        EXPECT_EQ(sql.error("select", c.query), c.failure) << c.query;
    }
    // The guards of the connection's own stay.
    const Json triggers = sql.select("SELECT name FROM sqlite_temp_master WHERE type = 'trigger'");
    EXPECT_EQ(triggers.size(), 4u) << triggers;
    for (const auto& trigger : triggers) {
        const std::string name = trigger["name"];
        EXPECT_EQ(sql.error("execute", "DROP TRIGGER temp.\"" + name + "\""), kRefused) << name;
    }
    EXPECT_EQ(dump_directly(file), before);
    EXPECT_EQ(settings(sql), settings_before);
    EXPECT_EQ(read_directly(file, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0");

    EXPECT_EQ(sql.execute(testing::kReportFileInsert, file_row("r-3")), Json::array({1, 3}));
}

// In the page's transaction a refused REPLACE undoes its own statement only, as a failed insert does.
TEST_F(SqlPageStatements, ARefusedReplaceLeavesTheTransactionAsItWas) {
    const std::string stored = "SELECT group_concat(id_file || file_name, ' ') AS stored FROM report_file";

    sql.execute("BEGIN");
    sql.execute("INSERT INTO report_file (file_name) VALUES ('new.xml')");
    EXPECT_EQ(sql.error("execute", "INSERT OR REPLACE INTO report_file (id_file, file_name) VALUES (4, 'b'), (1, 'a')"),
              kReplaceRefused);
    EXPECT_EQ(sql.select(stored), Json::parse(R"([{"stored": "1r-1.xml 2r-2.xml 3new.xml"}])"));
    sql.execute("COMMIT");
    EXPECT_EQ(read_directly(file, stored), "1r-1.xml 2r-2.xml 3new.xml");
    EXPECT_EQ(read_directly(file, "SELECT seq FROM sqlite_sequence WHERE name = 'report_file'"), "3");
}

TEST_F(SqlPageStatements, ReadsAndAddsAsBefore) {
    struct Case {
        const char* query;
        Json rows;
    };
    const Case reads[] = {
        {"PRAGMA user_version", Json::parse(R"([{"user_version": 0}])")},
        {"PRAGMA main.journal_mode", Json::parse(R"([{"journal_mode": "wal"}])")},
        {"SELECT count(*) AS n FROM pragma_table_info('report_record')", Json::parse(R"([{"n": 13}])")},
        {"SELECT name FROM pragma_index_list('report_file') ORDER BY name",
         Json::parse(R"([{"name": "end_reporid_index"}, {"name": "report_file_meta_report_id_index"}])")},
        {"PRAGMA integrity_check", Json::parse(R"([{"integrity_check": "ok"}])")},
        {"SELECT count(*) AS n FROM report_file WHERE file_name IN (SELECT value FROM json_each('[\"r-1.xml\"]'))",
         Json::parse(R"([{"n": 1}])")},
        {"SELECT version FROM _schema_migrations", Json::parse(R"([{"version": 1}])")},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2) SELECT i FROM n",
         Json::parse(R"([{"i": 1}, {"i": 2}])")},
    };
    for (const auto& c : reads) EXPECT_EQ(sql.select(c.query), c.rows) << c.query;
    EXPECT_EQ(sql.select("PRAGMA table_info(report_file)").size(), 16u);

    // Adding rows that take no stored row's place, in transactions and savepoints.
    const char* adds[] = {
        "BEGIN IMMEDIATE",
        "SAVEPOINT a",
        "INSERT INTO report_record (id_file, id_record) VALUES (1, 1) ON CONFLICT DO NOTHING",
        "INSERT OR IGNORE INTO report_record (id_file, id_record) VALUES (1, 2)",
        "INSERT OR REPLACE INTO report_record (id_file, id_record) VALUES (1, 3)",
        "ROLLBACK TO a",
        "INSERT OR REPLACE INTO report_file (file_name) VALUES ('replaces nothing.xml')",
        "RELEASE a",
        "COMMIT",
    };
    for (const char* query : adds) sql.execute(query);
    EXPECT_EQ(read_directly(file, "SELECT group_concat(id_file || ':' || file_name, ' ') FROM report_file"),
              "1:r-1.xml 2:r-2.xml 3:replaces nothing.xml");
    EXPECT_EQ(read_directly(file, "SELECT count(*) FROM report_record"), "4");
}

// Whatever the page adds, the next report that the page's import stores gets the next id and all
// its records: a record row under an id still to come, or a report row at an id of the page's
// choosing, is refused and undone with its statement, inside a transaction or not.
TEST_F(SqlPageStatements, WhatThePageAddsNeverTakesTheNextReportsPlace) {
    struct Case {
        const char* query;
        Json values;
        const std::string& failure;
    };
    const Case cases[] = {
        {"INSERT INTO report_record (id_file, id_record) VALUES (3, 1)", Json::array(), kNoReport},
        {"INSERT INTO report_record (id_file, id_record) VALUES ($1, 1)", {3}, kNoReport},
        {"INSERT INTO report_record (id_file, id_record) VALUES (' 3 ', 1)", Json::array(), kNoReport},
        {"INSERT INTO report_record (id_file, id_record) VALUES (NULL, 1)", Json::array(), kNoReport},
        {"INSERT OR IGNORE INTO report_record (id_file, id_record) SELECT id_file + 1, 9 FROM report_file", Json::array(),
         kNoReport},
        {"INSERT INTO report_file (id_file, file_name) VALUES (9223372036854775807, 'last.xml')", Json::array(), kChosenId},
        {"INSERT INTO report_file (rowid) VALUES ($1)", {100}, kChosenId},
        {"INSERT INTO report_file (_rowid_) VALUES (-1)", Json::array(), kChosenId},
        {"INSERT INTO report_file (id_file) VALUES ('4')", Json::array(), kChosenId},
        {"INSERT OR FAIL INTO report_file (oid, file_name) VALUES (NULL, 'a'), (9, 'b')", Json::array(), kChosenId},
        {"INSERT OR IGNORE INTO report_file (id_file) SELECT max(id_file) + 7 FROM report_file", Json::array(), kChosenId},
    };
    const std::string before = dump_directly(file);
    for (const auto& c : cases) {
        EXPECT_EQ(sql.error("execute", c.query, c.values), c.failure) << c.query;
        sql.execute("BEGIN");
        EXPECT_EQ(sql.error("execute", c.query, c.values), c.failure) << c.query;
        sql.execute("COMMIT");
    }
    EXPECT_EQ(dump_directly(file), before);

    // A report of the page's own, with its records, in one transaction; one at the id the database
    // would give anyway chooses nothing.
    sql.execute("BEGIN");
    EXPECT_EQ(sql.execute("INSERT INTO report_file (file_name) VALUES ('page.xml')"), Json::array({1, 3}));
    sql.execute("INSERT INTO report_record (id_file, id_record) VALUES (3, 1)");
    sql.execute("COMMIT");
    sql.execute("INSERT INTO report_file (id_file, file_name) VALUES (4, 'next.xml')");

    store_reports(sql, 2);
    EXPECT_EQ(read_directly(file, "SELECT group_concat(id_file || ':' || file_name, ' ') FROM report_file"),
              "1:r-1.xml 2:r-2.xml 3:page.xml 4:next.xml 5:r-1.xml 6:r-2.xml");
    EXPECT_EQ(read_directly(file, "SELECT group_concat(id_file || '.' || id_record, ' ') FROM report_record"),
              "1.1 1.2 2.1 2.2 3.1 5.1 5.2 6.1 6.2");
}

// Each connection guards the tables there when the page first uses it; a table made later by
// another program takes no rows from the page until the page's database is opened again.
TEST_F(SqlPageStatements, EachConnectionGuardsTheTablesThereWhenThePageFirstUsesIt) {
    run_directly(file, "CREATE TABLE later (id INTEGER PRIMARY KEY, x)");
    EXPECT_EQ(sql.error("execute", "INSERT INTO later (x) VALUES (1)"), kRefused);

    sql.load();
    EXPECT_EQ(sql.execute("INSERT INTO later (id, x) VALUES (1, 'a')"), Json::array({1, 1}));
    EXPECT_EQ(sql.error("execute", "REPLACE INTO later (id, x) VALUES (1, 'b')"), kReplaceRefused);
    EXPECT_EQ(sql.error("execute", "REPLACE INTO report_file (id_file) VALUES (1)"), kReplaceRefused);
    EXPECT_EQ(read_directly(file, "SELECT x FROM later"), "a");
}

}  // namespace
}  // namespace vardeko
