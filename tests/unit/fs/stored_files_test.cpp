// The report database and the settings file lie inside the profile folder that the page may change;
// once their services have them open, no file request may write, move or replace them.

#include <gtest/gtest.h>

#include "app/report_schema.h"
#include "services/sql/sql_service.h"
#include "services/store/store_service.h"
#include "unit/fs/fs_test_support.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

void register_stored_file_services(AppBuilder& builder) {
    builder.service<SqlService>(
        MigrationRegistry{{std::string(kReportDatabaseUrl), report_database_migrations()}},
        SchemaAdditions{{std::string(kReportDatabaseUrl), report_database_additions()}});
    builder.service<StoreService>();
    register_file_services(builder);
}

TEST(StoredFiles, NoFileRequestChangesTheOpenDatabaseOrTheSettingsFile) {
    TestHost test(register_stored_file_services);
    test.ok("sql|load", {{"db", kReportDatabaseUrl}});
    test.ok("store|load", {{"path", "vardeko.dat"}});
    const fs::path config = *test.folders().app_config;
    const fs::path database = config / "vardeko.db";
    const fs::path settings = *test.folders().app_data / "vardeko.dat";
    write_file(test.home() / "decoy", "not a database");
    const auto rename = [&](const fs::path& from, const fs::path& to) {
        return test.error("fs|rename", {{"oldPath", from.string()}, {"newPath", to.string()}});
    };

    for (const char* name : {"vardeko.db", "vardeko.db-wal", "vardeko.db-shm", "vardeko.db-journal"}) {
        EXPECT_EQ(failure_of(test.call(text_write(config / name, "x"))), forbidden(config / name)) << name;
        EXPECT_EQ(rename(test.home() / "decoy", config / name), forbidden(config / name)) << name;
    }
    EXPECT_EQ(failure_of(test.call(text_write(settings, "{}"))), forbidden(settings));
    EXPECT_EQ(rename(settings, test.home() / "aside.dat"), forbidden(settings));
    EXPECT_EQ(rename(database, test.home() / "aside.db"), forbidden(database));
    fs::path config_aside = config;
    config_aside += "-aside";
    EXPECT_EQ(rename(config, config_aside), forbidden(config));

    // Reading them, and changing what lies beside them, stays allowed.
    EXPECT_EQ(test.ok("fs|exists", {{"path", database.string()}}), true);
    EXPECT_TRUE(std::holds_alternative<Json>(test.call(text_write(config / "notes.txt", "n"))));
    EXPECT_EQ(test.ok("sql|select", {{"db", kReportDatabaseUrl}, {"query", "SELECT count(*) AS n FROM report_file"},
                                     {"values", Json::array()}}),
              Json::parse(R"([{"n":0}])"));
}

}  // namespace
}  // namespace vardeko::testing
