// The report database, the settings file and the log lie inside the profile folder that the page may
// change; no file request may write, move or replace them once the program has them.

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
    // Picked, the home that holds them still keeps them.
    pick_folders(test, {test.home()});
    const auto rename = [&](const fs::path& from, const fs::path& to) {
        return test.error("fs|rename", {{"oldPath", from.string()}, {"newPath", to.string()}});
    };

    // Not even a choice in the save dialog lets the page write them.
    for (const char* name : {"vardeko.db", "vardeko.db-wal", "vardeko.db-shm", "vardeko.db-journal"})
        choose_save_path(test, config / name);
    choose_save_path(test, settings);
    choose_save_path(test, config / "notes.txt");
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

TEST(StoredFiles, NoFileRequestChangesTheLogFolderOrWhatLiesInIt) {
    TestHost test(register_file_services,
                  [](const KnownFolders& folders) { write_file(*folders.app_log / "vardeko.log", "a line\n"); });
    const fs::path logs = *test.folders().app_log;
    const fs::path home = test.home();
    write_file(home / "decoy", "not a log");
    // Picked, the folders that hold the log folder still keep it.
    pick_folders(test, {home, logs.parent_path()});
    const auto rename = [&](const fs::path& from, const fs::path& to) {
        return test.error("fs|rename", {{"oldPath", from.string()}, {"newPath", to.string()}});
    };
    const auto write = [&](const fs::path& path) {
        choose_save_path(test, path);
        return failure_of(test.call(text_write(path, "x")));
    };

    const std::pair<std::string, fs::path> refused[] = {
        {rename(logs, home / "logs-aside"), logs},
        {rename(logs.parent_path(), home / "data-aside"), logs.parent_path()},
        {rename(logs / "vardeko.log", home / "aside.log"), logs / "vardeko.log"},
        {rename(home / "decoy", logs / "vardeko.log"), logs / "vardeko.log"},
        {rename(home / "decoy", logs / "vardeko_2026-12-16_10-00-00.log"), logs / "vardeko_2026-12-16_10-00-00.log"},
        {write(logs / "vardeko.log"), logs / "vardeko.log"},
        {write(logs / "new.log"), logs / "new.log"},
    };
    for (const auto& [failure, path] : refused) EXPECT_EQ(failure, forbidden(path));
    EXPECT_EQ(fs::directory_iterator(logs)->path(), logs / "vardeko.log");
    EXPECT_EQ(read_file(logs / "vardeko.log"), "a line\n");

    // Reading the log, and changing what lies beside its folder, stays allowed.
    EXPECT_EQ(test.ok("fs|read_text_file", {{"path", (logs / "vardeko.log").string()}}), "a line\n");
    test.ok("fs|rename", {{"oldPath", (home / "decoy").string()}, {"newPath", (logs.parent_path() / "decoy").string()}});
}

}  // namespace
}  // namespace vardeko::testing
