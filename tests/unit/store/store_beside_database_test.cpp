// The settings store and the report database may share one folder (XDG_DATA_HOME equal to
// XDG_CONFIG_HOME, or one a link to the other): the store never reads, moves aside or writes the
// database or its journals, in whichever order the page opens them, and the database never takes a
// store's file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/report_schema.h"
#include "services/sql/sql_service.h"
#include "services/store/store_service.h"
#include "support/direct_database.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::TestHost;

struct Layout {
    const char* name;
    std::function<void(const fs::path& home)> environment;
};

const Layout kLayouts[] = {
    {"one folder for both", [](const fs::path& home) { setenv("XDG_DATA_HOME", (home / ".config").c_str(), 1); }},
    {"data folder a link to the configuration folder",
     [](const fs::path& home) {
         fs::create_directories(home / ".config");
         fs::create_symlink(home / ".config", home / "data");
         setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
     }},
};

class Program {
public:
    explicit Program(const Layout& layout)
        : test_(
              [](AppBuilder& b) {
                  b.service<StoreService>();
                  b.service<SqlService>(MigrationRegistry{{kReportDatabaseUrl, report_database_migrations()}});
              },
              {}, layout.environment) {}

    TestHost& test() { return test_; }
    fs::path file(const std::string& name) const { return *test_.folders().app_config / name; }
    std::string open_store_error(const std::string& name) { return test_.error("store|load", {{"path", name}}); }
    // A row in the report database, or in a database of another address made like it: the page
    // makes no table, so the test makes it over a connection of its own.
    void insert(const std::string& address, const std::string& file_name) {
        test_.ok("sql|load", {{"db", address}});
        if (address != kReportDatabaseUrl)
            testing::run_directly(file(address.substr(address.find(':') + 1)),
                                  "CREATE TABLE report_file (id_file INTEGER PRIMARY KEY, file_name TEXT)");
        test_.ok("sql|execute", {{"db", address},
                                 {"query", "INSERT INTO report_file (file_name) VALUES ($1)"},
                                 {"values", {file_name}}});
    }
    // Settings that the store writes at exit, beside the database.
    void keep_settings() {
        const Json rid = test_.ok("store|load", {{"path", "vardeko.dat"}});
        test_.ok("store|set", {{"rid", rid}, {"key", "config"}, {"value", {{"daysToShow", 30}}}});
    }

private:
    TestHost test_;
};

std::string taken(const std::string& name) { return "a store never takes the file of another service: " + name; }

TEST(StoreBesideDatabase, NeverTakesTheReportDatabaseNorItsJournals) {
    for (const auto& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        std::string database;
        {
            Program program(layout);
            const auto& folders = program.test().folders();
            ASSERT_EQ(fs::weakly_canonical(*folders.app_config), fs::weakly_canonical(*folders.app_data));
            // Before the database exists, and once it is open.
            for (const bool open : {false, true}) {
                SCOPED_TRACE(open ? "database open" : "no database yet");
                EXPECT_EQ(program.open_store_error("vardeko.db"),
                          open ? "a store never takes a database file: vardeko.db" : taken("vardeko.db"));
                for (const char* journal : {"vardeko.db-wal", "vardeko.db-shm", "vardeko.db-journal"})
                    EXPECT_EQ(program.open_store_error(journal), std::string("a store never takes a database journal: ") + journal);
                if (!open) program.insert(kReportDatabaseUrl, "kept.xml");
            }
            program.keep_settings();
            program.test().exit();
            database = testing::read_file(program.file("vardeko.db"));
            EXPECT_FALSE(fs::exists(program.file("vardeko.db.broken")));
            EXPECT_EQ(Json::parse(testing::read_file(program.file("vardeko.dat"))), Json::parse(R"({"config": {"daysToShow": 30}})"));
        }
        EXPECT_TRUE(database.starts_with(std::string("SQLite format 3\0", 16))) << "the database was written over";
    }
}

// A database of another address, made in an earlier run, is no store either; and a store the page
// opened first keeps its file from becoming a database.
TEST(StoreBesideDatabase, NeverTakesADatabaseOfAnotherAddressNorGivesItsFileToOne) {
    for (const auto& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        Program earlier(layout);
        earlier.insert("sqlite:old.db", "old.xml");
        earlier.test().exit();
        const std::string old = testing::read_file(earlier.file("old.db"));

        Program later(layout);
        fs::create_directories(later.file("old.db").parent_path());
        fs::copy_file(earlier.file("old.db"), later.file("old.db"));
        EXPECT_EQ(later.open_store_error("old.db"), "a store never takes a database file: old.db");
        const Json rid = later.test().ok("store|load", {{"path", "new.db"}});
        EXPECT_EQ(later.test().error("sql|load", {{"db", "sqlite:new.db"}}),
                  "database file is kept by another service: " + later.file("new.db").string());
        later.test().ok("store|set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
        later.test().exit();
        EXPECT_EQ(testing::read_file(later.file("old.db")), old);
        EXPECT_FALSE(fs::exists(later.file("old.db.broken")));
        EXPECT_EQ(testing::read_file(later.file("new.db")), "{\n  \"k\": 1\n}");
    }
}

}  // namespace
}  // namespace vardeko
