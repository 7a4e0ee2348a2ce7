/*
 * Drives StoreService through a TestHost with requests such as "store|load", "store|get",
 * "store|set" and "store|save", and checks the files it leaves in the app data folder. A load
 * returns a resource id that every later request passes as "rid". A get answers with a pair of the
 * value and whether the key is present. The tests cover several behaviours: when the exit or a
 * close writes a store, and how a file is read. They also cover how an unusable file is moved
 * aside, which paths are refused, and depth limits. The rest covers the change event, automatic
 * saves, failed saves, id checks, and a host that has no data folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "headless/headless_windows.h"
#include "platform/whole_file.h"
#include "services/shell_services.h"
#include "services/store/store_service.h"
#include "shell/logging.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;
using testing::TestHost;

class StoreServiceTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each test gets a fresh host with its own
    // folders.
    TestHost test{[](AppBuilder& b) {
        b.service<StoreService>();
        add_shell_services(b);
    }};

    // This dereferences the optional app data folder, so it needs a host that knows that folder.
    fs::path data_file(const std::string& name = "vardeko.dat") const { return *test.folders().app_data / name; }
    Json open(const std::string& name = "vardeko.dat") { return test.ok("store|load", {{"path", name}}); }
    // The answer is [value, present]. For example, a key that was never set gives [null, false].
    Json get(const Json& rid, const std::string& key) { return test.ok("store|get", {{"rid", rid}, {"key", key}}); }
    void set(const Json& rid, const std::string& key, Json value) {
        test.ok("store|set", {{"rid", rid}, {"key", key}, {"value", std::move(value)}});
    }
    void save(const Json& rid) { test.ok("store|save", {{"rid", rid}}); }
    // Closes the store; the load after it runs once the close is done, so the file then shows its effect.
    void close(const Json& rid) {
        test.ok("resources|close", {{"rid", rid}});
        open("barrier.dat");
    }
    // The names in the folder, the store's own file included: a failed write must leave no other.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(*test.folders().app_data))
            names.push_back(entry.path().filename().string());
        // Sorting makes the comparison independent of the order in which the directory is listed.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(StoreServiceTest, FirstRunFindsNothingAndTheExitWritesAnEmptyObject) {
    const auto rid = open();
    EXPECT_EQ(get(rid, "config"), Json::parse("[null, false]"));
    // Loading alone creates no file.
    EXPECT_FALSE(fs::exists(data_file()));
    test.exit();
    // The exit still writes a store whose file does not exist, even one that was never changed, so
    // a first run ends with "{}".
    EXPECT_EQ(testing::read_file(data_file()), "{}");
}

// A file written by hand, in a layout of its own, shows whether the exit wrote it again.
TEST_F(StoreServiceTest, TheExitWritesOnlyAStoreChangedSinceItsFileWasReadOrWritten) {
    // The spacing and trailing newline here differ from what format_store writes, so any rewrite
    // by the exit shows up in the text.
    const std::string by_hand = "{ \"config\" : {\"daysToShow\":\"30\"} }\n";
    struct Case {
        const char* name;
        std::function<void(const Json& rid)> use;
        std::string after_exit;
    };
    // Five cases. A store that was only read stays as written by hand. A saved store overwritten
    // afterwards has nothing pending and stays too. A store whose file was removed is written
    // again. A set or a delete is written.
    const Case cases[] = {
        {"read.dat", [&](const Json& rid) { get(rid, "config"); }, by_hand},
        {"saved.dat",
         [&](const Json& rid) {
             set(rid, "config", 7);
             save(rid);
             testing::write_file(data_file("saved.dat"), by_hand);
         },
         by_hand},
        {"gone.dat",
         [&](const Json& rid) {
             get(rid, "config");
             fs::remove(data_file("gone.dat"));
         },
         "{\n  \"config\": {\n    \"daysToShow\": \"30\"\n  }\n}"},
        {"set.dat", [&](const Json& rid) { set(rid, "config", 7); }, "{\n  \"config\": 7\n}"},
        {"deleted.dat", [&](const Json& rid) { test.ok("store|delete", {{"rid", rid}, {"key", "config"}}); }, "{}"},
    };
    for (const auto& c : cases) {
        // All five stores are open together, so a single exit must treat each one by its own
        // state.
        testing::write_file(data_file(c.name), by_hand);
        c.use(open(c.name));
    }
    test.exit();
    for (const auto& c : cases) EXPECT_EQ(testing::read_file(data_file(c.name)), c.after_exit) << c.name;
}

TEST_F(StoreServiceTest, FillsFromTheFile) {
    struct Case {
        const char* name;
        std::string contents;
        const char* entries;
    };
    const Case cases[] = {
        {"plain.dat", R"({"config": {"daysToShow": 30}})", R"({"config": {"daysToShow": 30}})"},
        {"twice.dat", R"({"a": 1, "a": 2})", R"({"a": 2})"},
    };
    for (const auto& c : cases) {
        testing::write_file(data_file(c.name), c.contents);
        const auto rid = open(c.name);
        const Json expected = Json::parse(c.entries);
        EXPECT_EQ(test.ok("store|length", {{"rid", rid}}), expected.size()) << c.name;
        for (const auto& [key, value] : expected.items()) EXPECT_EQ(get(rid, key), Json::array({value, true})) << c.name;
        // The file keeps what it held until the store is written.
        EXPECT_EQ(testing::read_file(data_file(c.name)), c.contents) << c.name;
        save(rid);
        // After the save, the file holds the formatted entries rather than the original text, and
        // for twice.dat the duplicate is gone.
        EXPECT_EQ(Json::parse(testing::read_file(data_file(c.name))), expected) << c.name;
    }
}

// A settings file the store cannot use still holds the user's settings: it is kept, never overwritten.
TEST_F(StoreServiceTest, KeepsAnUnusableFileAsideAndStartsEmpty) {
    std::vector<LogRecord> records;
    install_log_sink([&](const LogRecord& r) { records.push_back(r); });
    struct Case {
        const char* name;
        std::string contents;
        const char* reason;
    };
    // 60000 nested arrays go far past the 128-level limit. The case checks that such a file is
    // refused with its own reason.
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    const Case cases[] = {
        {"cut.dat", R"({"config": {"daysToShow": 30})", "the store file does not hold a JSON object"},
        {"noise.dat", std::string("\x93\xff\x00\x12{", 5), "the store file does not hold a JSON object"},
        {"bom.dat", "\xEF\xBB\xBF{\"config\": 1}", "the store file begins with a byte-order mark"},
        {"array.dat", "[1, 2]", "the store file does not hold a JSON object"},
        {"trailing.dat", R"({"a": 1} x)", "the store file does not hold a JSON object"},
        {"deep.dat", R"({"config": )" + deep + "}", "the store file nests its values deeper than 128 levels"},
    };
    for (const auto& c : cases) {
        const fs::path file = data_file(c.name);
        // The unusable file is kept under its own name with ".broken" added, and the original name
        // is left free.
        const fs::path kept = data_file(std::string(c.name) + ".broken");
        testing::write_file(file, c.contents);
        const auto rid = open(c.name);
        EXPECT_EQ(test.ok("store|length", {{"rid", rid}}), 0) << c.name;
        EXPECT_FALSE(fs::exists(file)) << c.name;
        EXPECT_TRUE(testing::read_file(kept) == c.contents) << c.name;
        ASSERT_FALSE(records.empty()) << c.name;
        EXPECT_EQ(records.back().level, LogLevel::Warn);
        EXPECT_EQ(records.back().message, "store " + file.string() + " cannot be used (" + c.reason + "); kept as " +
                                                  kept.string() + ", the store starts empty");
        // The save writes "{}" under the original name and leaves the kept copy untouched.
        save(rid);
        EXPECT_EQ(testing::read_file(file), "{}") << c.name;
        EXPECT_TRUE(testing::read_file(kept) == c.contents) << c.name;
    }
    install_log_sink(nullptr);
}

TEST_F(StoreServiceTest, KeepsOneCopyOfTheLatestUnusableFile) {
    testing::write_file(data_file(), "older damage");
    testing::write_file(data_file("vardeko.dat.broken"), "an earlier copy");
    open();
    // The newer damaged file replaces the earlier copy. The folder then holds that copy alone,
    // because loading does not recreate vardeko.dat.
    EXPECT_EQ(testing::read_file(data_file("vardeko.dat.broken")), "older damage");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"vardeko.dat.broken"});
}

TEST_F(StoreServiceTest, KeepsItsFilesInTheDataFolder) {
    // The database sits in the config folder, outside the data folder.
    const fs::path database = *test.folders().app_config / "vardeko.db";
    const fs::path scope_file = data_file(".persisted-scope");
    testing::TempDir elsewhere;
    const fs::path victims[] = {database, scope_file, elsewhere / "victim.dat", data_file("logs") / "vardeko.log"};
    for (const auto& victim : victims) testing::write_file(victim, "kept " + victim.filename().string());
    // Each name is refused with the same message. These names leave the folder (relatively or
    // absolutely), go into a subfolder, are empty or ".", "..", or begin with a dot. This includes
    // absolute paths that point into the data folder.
    const std::string names[] = {
        fs::relative(database, *test.folders().app_data).string(),
        database.string(),
        ".persisted-scope",
        scope_file.string(),
        (elsewhere / "victim.dat").string(),
        "logs/vardeko.log",
        ".vardeko.dat.Ab12Cd",
        "",
        ".",
        "..",
    };
    for (const auto& name : names)
        EXPECT_EQ(test.error("store|load", {{"path", name}}), "store path must name a file in the app data dir: " + name)
            << name;
    test.exit();
    // The refused loads and the exit leave every victim file as it was.
    for (const auto& victim : victims) EXPECT_EQ(testing::read_file(victim), "kept " + victim.filename().string());
}

TEST_F(StoreServiceTest, RemovesWhatASaveCutShortLeftBehind) {
    const char* leftovers[] = {".vardeko.dat.Ab12Cd", ".vardeko.dat.000000"};
    // Only a dot, the store's name, a dot and exactly six characters count as a leftover. These
    // names differ by one character too many or too few, another store name, or no leading dot, so
    // they stay.
    const char* others[] = {".vardeko.dat.Ab12Cd7", ".other.dat.Ab12Cd", ".vardeko.dat.Ab12C", "vardeko.dat.Ab12Cd"};
    for (const char* name : leftovers) testing::write_file(data_file(name), "{}");
    for (const char* name : others) testing::write_file(data_file(name), "kept");
    testing::write_file(data_file(), R"({"config": 1})");
    const auto rid = open();
    // The cleanup removes the leftovers but still loads the store's own file.
    EXPECT_EQ(get(rid, "config"), Json::parse("[1, true]"));
    std::vector<std::string> expected(std::begin(others), std::end(others));
    expected.push_back("vardeko.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names(), expected);
}

TEST_F(StoreServiceTest, RefusesAValueNestedDeeperThanTheFileCanHold) {
    const auto rid = open();
    set(rid, "config", 1);
    // nested(n) gives n '[' followed by n ']'. For example, nested(2) is "[[]]".
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    const auto set_text = [&](const std::string& value) {
        return Json::parse(R"({"rid": )" + rid.dump() + R"(, "key": "config", "value": )" + value + "}");
    };
    for (std::size_t levels : {128, 60000})
        EXPECT_EQ(test.error("store|set", set_text(nested(levels))), "the value nests deeper than 127 levels") << levels;
    // A refused set leaves the earlier value in place.
    EXPECT_EQ(get(rid, "config"), Json::parse("[1, true]"));

    test.ok("store|set", set_text(nested(127)));
    save(rid);
    close(rid);
    // A value at the limit survives a save, a close and a reload from the file.
    EXPECT_EQ(get(open(), "config").at(0), Json::parse(nested(127)));
}

TEST_F(StoreServiceTest, OrdersMembersByNameInWhatItGivesBackAndInTheFile) {
    const auto rid = open();
    // The page's own order: fields as declared, the domains as added.
    set(rid, "config", Json::parse(R"({"locale": "en", "daysToShow": 30, "domainToShow": "", "configOnDomain": {
        "zeta.example": {"serverAddresses": "192.0.2.1\n192.0.2.2", "pathSource": "/in/z", "pathProcessed": "/done/z"},
        "alpha.example": {"serverAddresses": "192.0.2.9", "pathSource": "/in/a", "pathProcessed": "/done/a"}}})"));
    // The compact dump shows the value coming back with names sorted at every depth, not in the
    // order they were set.
    EXPECT_EQ(get(rid, "config").at(0).dump(),
              R"({"configOnDomain":{"alpha.example":{"pathProcessed":"/done/a","pathSource":"/in/a",)"
              R"("serverAddresses":"192.0.2.9"},"zeta.example":{"pathProcessed":"/done/z","pathSource":"/in/z",)"
              R"("serverAddresses":"192.0.2.1\n192.0.2.2"}},"daysToShow":30,"domainToShow":"","locale":"en"})");
    save(rid);
    EXPECT_EQ(testing::read_file(data_file()),
              "{\n"
              "  \"config\": {\n"
              "    \"configOnDomain\": {\n"
              "      \"alpha.example\": {\n"
              "        \"pathProcessed\": \"/done/a\",\n"
              "        \"pathSource\": \"/in/a\",\n"
              "        \"serverAddresses\": \"192.0.2.9\"\n"
              "      },\n"
              "      \"zeta.example\": {\n"
              "        \"pathProcessed\": \"/done/z\",\n"
              "        \"pathSource\": \"/in/z\",\n"
              "        \"serverAddresses\": \"192.0.2.1\\n192.0.2.2\"\n"
              "      }\n"
              "    },\n"
              "    \"daysToShow\": 30,\n"
              "    \"domainToShow\": \"\",\n"
              "    \"locale\": \"en\"\n"
              "  }\n"
              "}");
}

TEST_F(StoreServiceTest, AStoredNullIsPresent) {
    const auto rid = open();
    set(rid, "config", nullptr);
    EXPECT_EQ(get(rid, "config"), Json::parse("[null, true]"));
    // A stored null counts as present for both get and has.
    EXPECT_EQ(test.ok("store|has", {{"rid", rid}, {"key", "config"}}), true);
}

TEST_F(StoreServiceTest, OneStorePerFileHoweverItIsNamed) {
    const auto rid = open();
    set(rid, "config", 1);
    EXPECT_EQ(open(), rid);
    // The path is resolved before stores are matched, so "sub/../" collapses onto the same file
    // and the same id.
    EXPECT_EQ(open("sub/../vardeko.dat"), rid);
    EXPECT_EQ(open(data_file().string()), rid);
    EXPECT_EQ(get(open(), "config"), Json::parse("[1, true]"));  // seen before any write

    const auto other = open("other.dat");
    EXPECT_NE(other, rid);
    // get_store looks up an already loaded store by path without loading one. It gives null when
    // none is loaded.
    EXPECT_EQ(test.ok("store|get_store", {{"path", "./vardeko.dat"}}), rid);
    EXPECT_EQ(test.ok("store|get_store", {{"path", "never.dat"}}), nullptr);
}

TEST_F(StoreServiceTest, RefusesIdsThatNameNoOpenStore) {
    const auto rid = open();
    // Each request carries a key and a value as well, so only the unknown rid can cause the error.
    const char* operations[] = {"get", "set", "save", "has", "delete", "clear", "reset",
                                "keys", "values", "entries", "length", "reload"};
    for (const char* operation : operations)
        EXPECT_EQ(test.error(std::string("store|") + operation, {{"rid", 99}, {"key", "k"}, {"value", 1}}),
                  "The resource id 99 is invalid.")
            << operation;
    EXPECT_EQ(test.error("resources|close", {{"rid", 99}}), "The resource id 99 is invalid.");
    close(rid);
    // Once closed, the old id is unknown even though the file remains.
    EXPECT_EQ(test.error("store|get", {{"rid", rid}, {"key", "k"}}),
              "The resource id " + rid.dump() + " is invalid.");
    // An id outside the id range, or not whole, names no store instead of wrapping onto one.
    const auto reopened = open();
    // reopened plus 2^32 would land back on reopened if cut to 32 bits. It, a negative number, a
    // fraction and a string all fail as a bad argument, not as an unknown id.
    for (const Json& wrapped : {Json(reopened.get<std::int64_t>() + 4294967296), Json(-1), Json(1.7), Json("1")})
        EXPECT_EQ(test.error("store|get", {{"rid", wrapped}, {"key", "k"}}), "missing or invalid argument `rid`")
            << wrapped;
}

TEST_F(StoreServiceTest, ASetTellsThePage) {
    // The listener is registered before the load, with handler 5 and any target.
    test.ok("event|listen", {{"event", kStoreChangeEvent}, {"target", {{"kind", "Any"}}}, {"handler", 5}});
    const auto rid = open();
    set(rid, "config", {{"daysToShow", 30}});
    const auto events = test.events();
    ASSERT_EQ(events.size(), 1u);
    // The payload carries the absolute path, the resource id, the key, the new value and whether
    // the key now exists.
    EXPECT_EQ(events[0].event.at("payload"), (Json{{"path", data_file().string()},
                                                   {"resourceId", rid},
                                                   {"key", "config"},
                                                   {"value", {{"daysToShow", 30}}},
                                                   {"exists", true}}));
}

TEST_F(StoreServiceTest, AChangeIsWrittenWithoutASave) {
    const auto rid = open();
    set(rid, "config", 30);
    // The loop polls up to 2000 times at 5 ms, about 10 seconds, for the automatic save to create
    // the file.
    for (int i = 0; i < 2000 && !fs::exists(data_file()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(testing::read_file(data_file()), "{\n  \"config\": 30\n}");
}

TEST_F(StoreServiceTest, ASaveLeavesNoAutomaticSaveWaiting) {
    const auto rid = open();
    set(rid, "config", 30);
    save(rid);
    // This write replaces the file after the save, so a later write by the store would overwrite
    // it.
    testing::write_file(data_file(), "written elsewhere");
    // Closing writes a store only when an automatic save still waits for it.
    close(rid);
    EXPECT_EQ(testing::read_file(data_file()), "written elsewhere");
}

TEST_F(StoreServiceTest, ClosingWritesAWaitingChangeAndAReopenReadsTheFile) {
    const auto rid = open();
    set(rid, "config", 30);
    close(rid);
    const auto reopened = open();
    // Closing writes the pending change. A new load gets a new id and reads the value back from
    // that file.
    EXPECT_NE(reopened, rid);
    EXPECT_EQ(get(reopened, "config"), Json::parse("[30, true]"));
}

TEST_F(StoreServiceTest, AFailedSaveLeavesMemoryAndFileAsTheyWere) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> prepare;
        std::function<std::string(const fs::path&)> state;  // what must not change
        const char* error;
    };
    const auto contents = [](const fs::path& p) { return testing::read_file(p); };
    const Case cases[] = {
        // The new file beside it would need a longer name than the system allows.
        {std::string(250, 'n'), [](const fs::path& p) { testing::write_file(p, "{\"config\": 1}"); }, contents,
         "File name too long (os error 36)"},
        // Nothing can take the place of a folder.
        {"folder.dat", [](const fs::path& p) { testing::write_file(p / "inside", "x"); },
         [&](const fs::path& p) { return contents(p / "inside"); }, "Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        // For the long name, the leftover-style name ("." + 250 + "." + 6) comes to 258
        // characters, past the usual 255-byte limit.
        const fs::path path = data_file(c.name);
        c.prepare(path);
        const auto before = c.state(path);
        const auto names_before = folder_names();
        const auto rid = open(c.name);
        set(rid, "config", 2);
        EXPECT_EQ(test.error("store|save", {{"rid", rid}}), c.error) << c.name;
        EXPECT_EQ(c.state(path), before) << c.name;
        // No temporary file is left behind, and the folder's names are exactly those from before
        // the load.
        EXPECT_EQ(folder_names(), names_before) << c.name;
        // The failed write does not roll back the value held in memory.
        EXPECT_EQ(get(rid, "config"), Json::parse("[2, true]")) << c.name;
    }
}

TEST_F(StoreServiceTest, TheExitLogsAStoreItCannotWrite) {
    std::vector<LogRecord> records;
    install_log_sink([&](const LogRecord& r) { records.push_back(r); });
    // folder.dat is a directory with a file in it, so loading it succeeds but writing it fails.
    testing::write_file(data_file("folder.dat") / "inside", "x");
    open("folder.dat");
    open();
    test.exit();
    install_log_sink(nullptr);
    // Exactly one record: the failed store logs an error, and writing vardeko.dat logs nothing.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::Error);
    EXPECT_EQ(records[0].message,
              "failed to save store " + data_file("folder.dat").string() + " with error Is a directory (os error 21)");
    EXPECT_EQ(testing::read_file(data_file()), "{}");  // the other store is still written
}

TEST_F(StoreServiceTest, ListsChangesAndReloadsEntries) {
    const auto rid = open();
    // call adds the store's rid to whatever arguments it is given.
    const auto call = [&](const char* operation, Json args = Json::object()) {
        args["rid"] = rid;
        return test.ok(std::string("store|") + operation, args);
    };
    set(rid, "b", 2);
    set(rid, "a", {{"x", 1}});
    // Keys come back sorted, and values and entries follow the same key order.
    EXPECT_EQ(call("keys"), Json::parse(R"(["a", "b"])"));
    EXPECT_EQ(call("values"), Json::parse(R"([{"x": 1}, 2])"));
    EXPECT_EQ(call("entries"), Json::parse(R"([["a", {"x": 1}], ["b", 2]])"));
    EXPECT_EQ(call("length"), 2);
    // A delete answers whether the key was there, so a second delete of the same key gives false.
    EXPECT_EQ(call("delete", {{"key", "b"}}), true);
    EXPECT_EQ(call("delete", {{"key", "b"}}), false);
    EXPECT_EQ(call("has", {{"key", "b"}}), false);
    call("clear");
    EXPECT_EQ(call("length"), 0);
    set(rid, "c", 3);
    // After reset, as after clear, the store has no keys.
    call("reset");
    EXPECT_EQ(call("keys"), Json::array());

    testing::write_file(data_file(), R"({"from": "file"})");
    call("reload");
    EXPECT_EQ(call("entries"), Json::parse(R"([["from", "file"]])"));
    // A file that cannot be read fails the reload and loses nothing.
    testing::write_file(data_file(), "not json");
    EXPECT_EQ(test.error("store|reload", {{"rid", rid}}), "the store file does not hold a JSON object");
    fs::remove(data_file());
    EXPECT_EQ(test.error("store|reload", {{"rid", rid}}), "No such file or directory (os error 2)");
    // Both failed reloads kept the entries from the last good reload.
    EXPECT_EQ(call("entries"), Json::parse(R"([["from", "file"]])"));
}

// A host whose known folders could not be determined.
TEST(StoreService, WithoutTheApplicationDataFolderNoStoreOpens) {
    // dir is only used as an absolute path that the store must not write to.
    testing::TempDir dir;
    const AppContext context = build_app_context();
    headless::HeadlessWindows windows;
    headless::ScriptedDialogs dialogs;
    // An empty KnownFolders gives the host no app data folder.
    Host host(context, KnownFolders{}, windows, dialogs);
    host.add_service(std::make_unique<StoreService>());
    host.setup_services();
    const auto load = [&](const std::string& path) {
        std::promise<Outcome> answer;
        Request request;
        request.name = "store|load";
        request.args = {{"path", path}};
        request.caller = testing::main_page();
        // The reply may arrive on another thread. The promise lets the lambda block until the
        // outcome is set.
        host.dispatch(request, Reply([&](Outcome outcome) { answer.set_value(std::move(outcome)); }));
        return answer.get_future().get();
    };
    EXPECT_EQ(std::get<Failure>(load("vardeko.dat")).message, "unknown path");
    // An absolute path is refused too, because the whole store needs the data folder.
    EXPECT_EQ(std::get<Failure>(load((dir / "vardeko.dat").string())).message, "unknown path");
    host.exit_services();
    // The exit writes nothing for the refused loads.
    EXPECT_FALSE(fs::exists(dir / "vardeko.dat"));
}

}  // namespace
}  // namespace vardeko
