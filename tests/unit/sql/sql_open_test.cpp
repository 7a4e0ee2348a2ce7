#include <gtest/gtest.h>

#include "sql_host.h"
#include "support/report_statements.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::read_directly;
using testing::read_file;
using testing::run_directly;
using testing::SqlHost;
using testing::TempDir;

constexpr const char* kReportDigest =
        "25098b5852786c5677fa6392310490668ee32ab2cfea64741d8c323d52ea9effe64f95852d325fc7c5fbc29d72453531";

// A report database as the program leaves it after its first run.
void create_report_database(const fs::path& file) {
    SqlHost first(file);
    first.load();
}

TEST(SqlOpen, FirstOpenCreatesTheReportDatabaseInItsFolder) {
    SqlHost sql;
    sql.load();
    const fs::path file = sql.test().folders().app_config.value() / "vardeko.db";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(fs::exists(file.string() + "-wal"));
    EXPECT_EQ(sql.select("PRAGMA journal_mode"), Json::parse(R"([{"journal_mode": "wal"}])"));

    const Json objects = sql.select("SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name");
    EXPECT_EQ(objects, Json::parse(R"([
        {"type": "index", "name": "end_reporid_index", "tbl_name": "report_file"},
        {"type": "index", "name": "id_file_index", "tbl_name": "report_record"},
        {"type": "index", "name": "report_file_meta_report_id_index", "tbl_name": "report_file"},
        {"type": "index", "name": "sqlite_autoindex__schema_migrations_1", "tbl_name": "_schema_migrations"},
        {"type": "index", "name": "sqlite_autoindex_report_record_1", "tbl_name": "report_record"},
        {"type": "table", "name": "_schema_migrations", "tbl_name": "_schema_migrations"},
        {"type": "table", "name": "report_file", "tbl_name": "report_file"},
        {"type": "table", "name": "report_record", "tbl_name": "report_record"},
        {"type": "table", "name": "sqlite_sequence", "tbl_name": "sqlite_sequence"}
    ])"));

    const Json records = sql.select(
            "SELECT version, description, success, lower(hex(checksum)) AS checksum, length(checksum) AS size,"
            " execution_time >= 0 AS timed, installed_on FROM _schema_migrations");
    ASSERT_EQ(records.size(), 1u);
    const Json& record = records[0];
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["description"], "create_initial_tables");
    EXPECT_EQ(record["success"], 1);
    EXPECT_EQ(record["size"], 48);
    EXPECT_EQ(record["checksum"], kReportDigest);
    EXPECT_EQ(record["timed"], 1);
    EXPECT_EQ(record["installed_on"].get<std::string>().size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
}

TEST(SqlOpen, ALaterStartChangesNothingAndExitFoldsTheLog) {
    TempDir folder;
    const fs::path file = folder / "reports.db";
    create_report_database(file);
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_FALSE(fs::exists(file.string() + "-shm"));
    const std::string before = read_file(file);

    {
        SqlHost again(file);
        again.load();
        EXPECT_EQ(again.select("SELECT count(*) AS n FROM _schema_migrations"), Json::parse(R"([{"n": 1}])"));
    }
    EXPECT_TRUE(read_file(file) == before) << "the file changed";
}

// Databases made before the index existed get it at their next open; the migration records, which
// other readers check, stay exactly as they were.
TEST(SqlOpen, AddsTheReportIdIndexWithoutAMigrationRecord) {
    TempDir folder;
    const fs::path file = folder / "reports.db";
    create_report_database(file);
    run_directly(file, "DROP INDEX report_file_meta_report_id_index");
    const std::string records = "SELECT group_concat(version || description || success || hex(checksum)) FROM _schema_migrations";
    const std::string recorded = read_directly(file, records);

    SqlHost again(file);
    again.load();
    EXPECT_EQ(read_directly(file, records), recorded);
    const Json plan = again.select("EXPLAIN QUERY PLAN " + std::string(testing::kReportIdQuery), {"id-1"});
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0]["detail"].get<std::string>().find("USING INDEX report_file_meta_report_id_index"), std::string::npos)
        << plan;
}

TEST(SqlOpen, OpensADatabaseThatCannotTakeTheIndex) {
    TempDir folder;
    const fs::path file = folder / "reports.db";
    create_report_database(file);
    run_directly(file, "DROP INDEX report_file_meta_report_id_index;"
                       " CREATE TABLE report_file_meta_report_id_index (x)");
    SqlHost again(file);
    again.load();
    EXPECT_EQ(again.select("SELECT count(*) AS n FROM report_file"), Json::parse(R"([{"n": 0}])"));
}

// Each state of the record table, or of the schema, that the migration must refuse to run on.
TEST(SqlOpen, RefusesADatabaseThatDisagreesWithItsMigrationsAndChangesNothing) {
    struct Case {
        const char* name;
        const char* damage;  // run on the database the first start left, or on a new file
        bool on_report_database;
        const char* error;
    };
    const Case cases[] = {
        {"modified checksum", "UPDATE _schema_migrations SET checksum = x'00' WHERE version = 1", true,
         "migration 1 was previously applied but has been modified"},
        {"unknown version", "INSERT INTO _schema_migrations (version, description, success, checksum, execution_time)"
                            " VALUES (2, 'later', TRUE, x'00', 1)", true,
         "migration 2 was previously applied but is missing in the resolved migrations"},
        {"half-applied", "UPDATE _schema_migrations SET success = FALSE", true,
         "migration 1 is partially applied; fix and remove row from `_schema_migrations` table"},
        {"tables without a record", "CREATE TABLE report_file (x)", false,
         "while executing migration 1: error returned from database: (code: 1) table \"report_file\" already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const fs::path file = folder / "reports.db";
        if (c.on_report_database) create_report_database(file);
        run_directly(file, c.damage);
        const std::string before = read_file(file);

        SqlHost sql(file);
        EXPECT_EQ(sql.test().error("sql|load", {{"db", sql.address()}}), c.error);
        // The migrations are still due: the next open checks again.
        EXPECT_EQ(sql.test().error("sql|load", {{"db", sql.address()}}), c.error);
        EXPECT_EQ(sql.error("select", "SELECT 1"), "database " + sql.address() + " not loaded");
        EXPECT_TRUE(read_file(file) == before) << "the file changed";
    }
}

TEST(SqlOpen, RefusesAddressesThatAreNoSqliteAddress) {
    SqlHost sql;
    for (const char* address : {"vardeko.db", "mysql:vardeko.db", "SQLITE:vardeko.db", ""})
        EXPECT_EQ(sql.test().error("sql|load", {{"db", address}}), std::string("invalid connection url: ") + address);
    EXPECT_FALSE(fs::exists(sql.test().folders().app_config.value()));
}

TEST(SqlOpen, FailsWhenTheConfigurationFolderCannotBeMade) {
    SqlHost sql;
    testing::write_file(sql.test().folders().app_config.value(), "a file where the folder belongs");
    EXPECT_EQ(sql.test().error("sql|load", {{"db", sql.address()}}), "Couldn't create app config dir");
}

TEST(SqlOpen, ReportsWhatSqliteSaysAboutAFileThatIsNoDatabase) {
    TempDir folder;
    const fs::path file = folder / "notes.db";
    testing::write_file(file, std::string(4096, 'x'));
    SqlHost sql(file);
    EXPECT_EQ(sql.test().error("sql|load", {{"db", sql.address()}}),
              "error returned from database: (code: 26) file is not a database");
}

TEST(SqlOpen, AnAddressWithoutMigrationsOpensAPlainDatabase) {
    SqlHost sql;
    const fs::path folder = sql.test().folders().app_config.value();
    for (const std::string& other : {std::string("sqlite:other.db"), "sqlite:" + (folder / "absolute.db").string()}) {
        EXPECT_EQ(sql.test().ok("sql|load", {{"db", other}}), other);
        EXPECT_EQ(sql.test().ok("sql|select", {{"db", other}, {"query", "SELECT count(*) AS n FROM sqlite_master"}}),
                  Json::parse(R"([{"n": 0}])"));
    }
    EXPECT_EQ(read_directly(folder / "other.db", "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(read_directly(folder / "absolute.db", "PRAGMA journal_mode"), "wal");
}

TEST(SqlOpen, RequestsNeedALoadedDatabase) {
    SqlHost sql;
    for (const char* operation : {"select", "execute"})
        EXPECT_EQ(sql.error(operation, "SELECT 1"), "database sqlite:vardeko.db not loaded") << operation;
    EXPECT_EQ(sql.test().error("sql|select", {{"db", "sqlite:./vardeko.db"}, {"query", "SELECT 1"}, {"values", Json::array()}}),
              "database sqlite:./vardeko.db not loaded");
}

}  // namespace
}  // namespace vardeko
