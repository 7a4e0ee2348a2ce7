// The SQL service reaches no file but the databases in the configuration folder: neither by the
// address the page opens nor by a statement it runs there.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "sql_host.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_directly;
using testing::SqlHost;
using testing::TempDir;

// Each address is refused at load, and since no connection was made for it, a select on it reports
// the database as not loaded; the checks after exit show that nothing outside or inside the folder
// was made or written.
TEST(SqlReach, RefusesAddressesOutsideTheConfigurationFolder) {
    TempDir outside;
    // The outside database is made and filled over a connection of its own, and its bytes are
    // kept, so any later write to it shows as a changed text.
    run_directly(outside / "other.db", "CREATE TABLE kept (x); INSERT INTO kept VALUES ('before')");
    const std::string before = read_file(outside / "other.db");
    SqlHost sql;
    sql.load();
    const fs::path folder = sql.test().folders().app_config.value();
    // A settings file in the data folder is reached below by a path relative to the configuration
    // folder and must still read "{}" at the end.
    const fs::path settings = sql.test().folders().app_data.value() / "vardeko.dat";
    testing::write_file(settings, "{}");

    // The addresses cover an existing and a new absolute path, a parent step, a relative path that
    // leaves the folder, a subfolder, a hidden file's name, an empty name and the folder itself.
    const std::string addresses[] = {
        "sqlite:" + (outside / "other.db").string(),
        "sqlite:" + (outside / "new.db").string(),
        "sqlite:../vardeko.db",
        "sqlite:" + fs::relative(settings, folder).string(),
        "sqlite:sub/new.db",
        "sqlite:.window-state.json",
        "sqlite:",
        "sqlite:" + folder.string(),
    };
    for (const auto& address : addresses) {
        EXPECT_EQ(sql.test().error("sql|load", {{"db", address}}),
                  "database address must name a file in the app config dir: " + address);
        EXPECT_EQ(sql.test().error("sql|select", {{"db", address}, {"query", "SELECT 1"}, {"values", Json::array()}}),
                  "database " + address + " not loaded");
    }
    // Exit comes first, so anything the service writes at shutdown is on disk before the files are
    // checked.
    sql.test().exit();
    EXPECT_TRUE(read_file(outside / "other.db") == before) << "the outside database changed";
    EXPECT_FALSE(fs::exists(outside / "new.db"));
    // A refused load must make neither the subfolder nor the hidden file.
    EXPECT_FALSE(fs::exists(folder / "sub"));
    EXPECT_FALSE(fs::exists(folder / ".window-state.json"));
    EXPECT_EQ(read_file(settings), "{}");
}

// Opened as databases, the report database's journals would be made databases of their own beside it.
TEST(SqlReach, RefusesAddressesOfADatabasesJournals) {
    SqlHost sql;
    sql.load();
    const fs::path folder = sql.test().folders().app_config.value();
    // The folder's names are listed before and after, so a journal address that left a new file
    // behind would show as a difference.
    const auto listing = [&folder] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    };
    const auto before = listing();
    // The report database's three journals, another database's journal and a bare suffix with no
    // name before it are each refused by their suffix alone.
    for (const std::string name : {"vardeko.db-journal", "vardeko.db-wal", "vardeko.db-shm", "other.db-journal", "-wal"}) {
        const std::string address = "sqlite:" + name;
        EXPECT_EQ(sql.test().error("sql|load", {{"db", address}}),
                  "database address must name a database, not its journal (-wal, -shm, -journal): " + address);
        EXPECT_EQ(sql.test().error("sql|select", {{"db", address}, {"query", "SELECT 1"}, {"values", Json::array()}}),
                  "database " + address + " not loaded");
    }
    EXPECT_EQ(listing(), before);
    // The report database is still open and empty, so the refusals touched neither its connection
    // nor its rows.
    EXPECT_EQ(sql.select("SELECT count(*) AS n FROM report_file"), Json::parse(R"([{"n": 0}])"));
}

TEST(SqlReach, RefusesStatementsThatReachAnotherFile) {
    TempDir outside;
    const fs::path other = outside / "other.db";
    run_directly(other, "CREATE TABLE kept (x); INSERT INTO kept VALUES ('before')");
    const std::string before = read_file(other);
    TempDir machine;
    const fs::path file = machine / "vardeko.db";
    {
        // The inner scope ends the host before the outside file is compared and before the same
        // file is opened again.
        SqlHost sql(file);
        sql.load();
        // This row is stored before the refused statements and is read back after reopening, to
        // show that the database stayed whole.
        sql.execute("INSERT INTO report_file (file_name) VALUES ($1)", {"kept.xml"});
        struct Case {
            const char* query;
            Json values;
            const char* message;  // SQLite's own: the attach inside a vacuum is refused while it runs
        };
        // Both texts come with code 23, SQLite's authorization error; a VACUUM INTO gives the
        // second, because the attach it makes runs inside it.
        const char* refused = "not authorized";
        const char* refused_inside = "authorization denied";
        const Case cases[] = {
            {"ATTACH '{other}' AS other", Json::array(), refused},
            {"ATTACH $1 AS other", Json::array({other.string()}), refused},
            {"ATTACH 'file:{other}?mode=rw' AS other", Json::array(), refused},
            {"VACUUM INTO '{outside}/copy.db'", Json::array(), refused_inside},
            {"VACUUM INTO $1", Json::array({(outside / "copy.db").string()}), refused_inside},
            {"VACUUM main INTO '{outside}/copy.db'", Json::array(), refused_inside},
            // For the whole process: every connection's temporary files would go there.
            {"PRAGMA temp_store_directory = '{outside}'", Json::array(), refused},
            {"PRAGMA Temp_Store_Directory", Json::array(), refused},
            {"PRAGMA data_store_directory = '{outside}'", Json::array(), refused},
        };
        for (const auto& c : cases) {
            std::string query = c.query;
            // The braced placeholders become the temporary paths, so "ATTACH '{other}' AS other"
            // runs with the quoted absolute path of other.db; only the first match of each
            // placeholder is replaced.
            for (const auto& [name, path] : {std::pair{"{other}", other}, std::pair{"{outside}", outside.path()}})
                if (auto at = query.find(name); at != std::string::npos) query.replace(at, std::string(name).size(), path.string());
            EXPECT_EQ(sql.error("execute", query, c.values),
                      std::string("error returned from database: (code: 23) ") + c.message)
                << query;
        }
        // A refused VACUUM INTO must leave no copy behind.
        EXPECT_FALSE(fs::exists(outside / "copy.db"));
        EXPECT_EQ(sqlite3_temp_directory, nullptr) << "the folder of temporary files was set";
        // Beside its own file only the connection's temporary database, which holds its guards.
        EXPECT_EQ(sql.select("SELECT name, file FROM pragma_database_list ORDER BY name"),
                  Json::parse(R"([{"name": "main", "file": ")" + file.string() + R"("}, {"name": "temp", "file": ""}])"));
    }
    EXPECT_TRUE(read_file(other) == before) << "the outside database changed";
    // A new host on the same file shows that the row stored before the refused statements
    // survived.
    SqlHost again(file);
    again.load();
    EXPECT_EQ(again.select("SELECT file_name FROM report_file"), Json::parse(R"([{"file_name": "kept.xml"}])"));
}

}  // namespace
}  // namespace vardeko
