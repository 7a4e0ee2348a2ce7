#include <gtest/gtest.h>

#include "services/persisted_scope/scope_file.h"
#include "unit/fs/fs_test_support.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

fs::path scope_file_of(const KnownFolders& folders) { return *folders.app_data / ".persisted-scope"; }

PersistedScope stored_scope(const KnownFolders& folders) {
    auto scope = decode_scope(read_file(scope_file_of(folders)));
    EXPECT_TRUE(scope) << "the scope file does not decode";
    return scope.value_or(PersistedScope{});
}

// A host whose scope file holds the given bytes before its services are set up.
TestHost host_with_scope_file(const std::string& bytes) {
    return TestHost(register_file_services,
                    [bytes](const KnownFolders& folders) { write_file(scope_file_of(folders), bytes); });
}

TEST(ScopeFile, LaysOutCountsAndLengthsLittleEndian) {
    const std::string expected("\x01\0\0\0\0\0\0\0" "\x02\0\0\0\0\0\0\0" "/a"
                               "\x01\0\0\0\0\0\0\0" "\x03\0\0\0\0\0\0\0" "/b*", 37);
    EXPECT_EQ((encode_scope({{"/a"}, {"/b*"}})), expected);

    const auto decoded = decode_scope(expected);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->allowed, std::vector<std::string>{"/a"});
    EXPECT_EQ(decoded->denied, std::vector<std::string>{"/b*"});
}

TEST(ScopeFile, DamagedBytesDecodeToNothingAndTrailingBytesAreIgnored) {
    const auto good = encode_scope({{"/a", "/b"}, {}});
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(decode_scope(good.substr(0, cut))) << cut;
    auto huge_count = good;
    huge_count[7] = '\xff';
    EXPECT_FALSE(decode_scope(huge_count));
    auto trailing = good;
    trailing.push_back('B');
    ASSERT_TRUE(decode_scope(trailing));
    EXPECT_EQ(decode_scope(trailing)->allowed.size(), 2u);
}

TEST(PersistedScope, AGrantedFolderStaysReachableAfterARestart) {
    TempDir outside;
    write_file(outside / "Reports" / "sub" / "a.xml", "a");
    std::string saved;
    {
        TestHost first(register_file_services);
        first.host().file_grants().allow_folder(outside / "Reports", true);
        saved = read_file(scope_file_of(first.folders()));
    }
    TestHost second = host_with_scope_file(saved);
    EXPECT_EQ(second.ok("fs|read_text_file", {{"path", (outside / "Reports" / "sub" / "a.xml").string()}}), "a");
    EXPECT_EQ(second.ok("fs|read_dir", {{"path", (outside / "Reports").string()}}).size(), 1u);
    EXPECT_EQ(second.error("fs|exists", {{"path", outside.path().string()}}), forbidden(outside.path()));
}

// A grant reaches where its path led when the person picked it. A link changed before the next start,
// or an entry naming a link, reaches nothing: the folder must be picked again.
TEST(PersistedScope, ARestoredGrantIsNeverWidenedThroughALinkResolvedAnew) {
    TempDir outside;
    write_file(outside / "real" / "a.xml", "a");
    write_file(outside / "keys" / "id_ed25519", "private key");
    fs::create_symlink(outside / "real", outside / "picked");
    fs::create_symlink(outside / "real", outside / "steady");
    std::string saved;
    {
        TestHost first(register_file_services);
        first.host().file_grants().allow_folder(outside / "picked", true);
        first.host().file_grants().allow_folder(outside / "steady", true);
        saved = read_file(scope_file_of(first.folders()));
    }
    fs::remove(outside / "picked");
    fs::create_symlink(outside / "keys", outside / "picked");
    fs::create_symlink(outside / "keys", outside / "named");
    auto scope = *decode_scope(saved);
    for (const char* entry : {"named", "named/**"}) scope.allowed.push_back((outside / entry).string());
    write_file(outside / "in" / "authorized_keys", "sender's key");
    TestHost second = host_with_scope_file(encode_scope(scope));
    pick_folders(second, {outside / "in"});

    EXPECT_EQ(second.ok("fs|read_text_file", {{"path", (outside / "steady" / "a.xml").string()}}), "a");
    for (const auto& refused : {outside / "picked" / "id_ed25519", outside / "named" / "id_ed25519",
                                outside / "keys" / "id_ed25519", outside / "picked"})
        EXPECT_EQ(second.error("fs|exists", {{"path", refused.string()}}), forbidden(refused)) << refused;
    const auto into = outside / "picked" / "authorized_keys";
    EXPECT_EQ(second.error("fs|rename", {{"oldPath", (outside / "in" / "authorized_keys").string()}, {"newPath", into.string()}}),
              forbidden(into));
    EXPECT_FALSE(fs::exists(outside / "keys" / "authorized_keys"));
}

TEST(PersistedScope, AFolderStoredTwiceRestoresOneGrantAndIsRewrittenOnce) {
    TempDir outside;
    const std::string folder = (outside / "Reports").string();
    write_file(outside / "Reports" / "a.xml", "a");
    TestHost test = host_with_scope_file((encode_scope({{folder, folder + "/**", folder + "/**", folder}, {}})));

    EXPECT_EQ(test.ok("fs|read_text_file", {{"path", folder + "/a.xml"}}), "a");
    const auto stored = stored_scope(test.folders());
    EXPECT_EQ(stored.allowed, (std::vector<std::string>{folder, folder + "/**"}));
    EXPECT_EQ(stored.denied, std::vector<std::string>{scope_file_of(test.folders()).string()});
}

TEST(PersistedScope, NamesLikeWildcardsStayLiteralAfterARestart) {
    TempDir outside;
    for (const char* name : {"*", "**", "other"}) write_file(outside / "p" / name / "a.xml", name);
    std::string saved;
    {
        TestHost first(register_file_services);
        first.host().file_grants().allow_folder(outside / "p" / "**", true);
        first.host().file_grants().allow_file(outside / "p" / "*");
        saved = read_file(scope_file_of(first.folders()));
    }
    TestHost second = host_with_scope_file(saved);
    EXPECT_EQ(second.ok("fs|read_text_file", {{"path", (outside / "p" / "**" / "a.xml").string()}}), "**");
    EXPECT_EQ(second.ok("fs|exists", {{"path", (outside / "p" / "*").string()}}), true);
    for (const auto& refused : {outside / "p" / "*" / "a.xml", outside / "p" / "other" / "a.xml", outside / "p"})
        EXPECT_EQ(second.error("fs|exists", {{"path", refused.string()}}), forbidden(refused)) << refused;
}

// Legal names that look like escaped pattern characters: the file holds plain paths, restored as
// they stand and never turned into the names they would escape.
TEST(PersistedScope, NamesLikeEscapedPatternsAreRestoredUnchanged) {
    TempDir outside;
    const std::pair<const char*, const char*> names[] = {{"a[*]b", "a*b"}, {"c[[]d", "c[d"}, {"e[?]f", "e?f"}, {"g[]]h", "g]h"}};
    std::string saved;
    {
        TestHost first(register_file_services);
        for (const auto& [name, unescaped] : names) {
            write_file(outside / name / "r.xml", name);
            write_file(outside / unescaped / "r.xml", unescaped);
            first.host().file_grants().allow_folder(outside / name, true);
        }
        saved = read_file(scope_file_of(first.folders()));
    }
    TestHost second = host_with_scope_file(saved);
    for (const auto& [name, unescaped] : names) {
        EXPECT_EQ(second.ok("fs|read_text_file", {{"path", (outside / name / "r.xml").string()}}), name);
        const auto other = outside / unescaped / "r.xml";
        EXPECT_EQ(second.error("fs|read_text_file", {{"path", other.string()}}), forbidden(other));
    }
    EXPECT_EQ(stored_scope(second.folders()).allowed, decode_scope(saved)->allowed);
}

// Only the pair a folder grant stores restores a folder: a lone entry ending in a wildcard is itself.
TEST(PersistedScope, ALoneWildcardEntryGrantsNoFolder) {
    TempDir outside;
    write_file(outside / "a.xml", "a");
    TestHost test = host_with_scope_file(encode_scope({{"/**", (outside / "*").string()}, {}}));
    EXPECT_EQ(test.error("fs|exists", {{"path", (outside / "a.xml").string()}}), forbidden(outside / "a.xml"));
    EXPECT_EQ(test.error("fs|exists", {{"path", "/etc/passwd"}}), forbidden("/etc/passwd"));
}

// The scope file decides what the page may reach, so no request may put another one in its place.
TEST(PersistedScope, NoFileRequestMovesOrReplacesTheScopeFileOrAFolderHoldingIt) {
    TempDir outside;
    write_file(outside / "Reports" / "a.xml", "a");
    TestHost test(register_file_services);
    test.host().file_grants().allow_folder(outside / "Reports", true);
    const fs::path scope_file = scope_file_of(test.folders());
    const fs::path app_data = *test.folders().app_data;
    // Picked, the folders that hold the scope file still keep it.
    pick_folders(test, {test.home(), app_data});
    const std::string before = read_file(scope_file);
    const std::string open_everything = encode_scope({{"/", "/**"}, {}});
    write_file(test.home() / "decoy" / ".persisted-scope", open_everything);
    write_file(test.home() / "decoy.bin", open_everything);
    const auto rename = [&](const fs::path& from, const fs::path& to) {
        return test.error("fs|rename", {{"oldPath", from.string()}, {"newPath", to.string()}});
    };

    for (const fs::path& holder : {app_data, app_data.parent_path(), app_data.parent_path().parent_path()}) {
        fs::path aside = holder;
        aside += "-aside";
        EXPECT_EQ(rename(holder, aside), forbidden(holder)) << holder;
        EXPECT_FALSE(fs::exists(aside)) << holder;
    }
    EXPECT_EQ(rename(test.home() / "decoy.bin", scope_file), forbidden(scope_file));
    EXPECT_EQ(rename(test.home() / "decoy", app_data), forbidden(app_data));
    // Not even a save dialog's grant (its write half, which changes no stored grant) opens the scope file.
    test.host().file_grants().allow_writing(scope_file);
    EXPECT_EQ(failure_of(test.call(text_write(scope_file, open_everything))), forbidden(scope_file));

    // What lies beside the scope file stays the page's to change.
    test.host().file_grants().allow_writing(app_data / "notes.txt");
    EXPECT_TRUE(std::holds_alternative<Json>(test.call(text_write(app_data / "notes.txt", "n"))));
    fs::create_directories(app_data / "kept");
    test.ok("fs|rename", {{"oldPath", (app_data / "notes.txt").string()}, {"newPath", (app_data / "kept" / "notes.txt").string()}});
    EXPECT_EQ(test.ok("fs|read_dir", {{"path", app_data.string()}}).size(), 2u);

    EXPECT_EQ(read_file(scope_file), before);
    TestHost restarted = host_with_scope_file(read_file(scope_file));
    EXPECT_EQ(restarted.ok("fs|read_text_file", {{"path", (outside / "Reports" / "a.xml").string()}}), "a");
    EXPECT_EQ(restarted.error("fs|exists", {{"path", outside.path().string()}}), forbidden(outside.path()));
}

// The save dialog's choice is kept for reading; writing it again needs a new choice.
TEST(PersistedScope, ASavePathChosenInAnEarlierRunIsReadButNotWritten) {
    TempDir outside;
    const fs::path chosen = outside / "export.csv";
    std::string stored;
    {
        TestHost first(register_file_services);
        choose_save_path(first, chosen);
        EXPECT_TRUE(std::holds_alternative<Json>(first.call(text_write(chosen, "x"))));
        stored = read_file(scope_file_of(first.folders()));
    }
    TestHost restarted = host_with_scope_file(stored);
    EXPECT_EQ(restarted.ok("fs|read_text_file", {{"path", chosen.string()}}), "x");
    EXPECT_EQ(failure_of(restarted.call(text_write(chosen, "y"))), forbidden(chosen));
    EXPECT_EQ(read_file(chosen), "x");
}

// A replacement is written as the hidden file name with a dot before it and six letters or digits after.
TEST(PersistedScope, RemovesWhatASaveCutShortLeftBehind) {
    TestHost test(register_file_services, [](const KnownFolders& folders) {
        write_file(*folders.app_data / "..persisted-scope.Xy12Zw", "unfinished");
        write_file(*folders.app_data / "vardeko.dat", "{}");
    });
    EXPECT_FALSE(fs::exists(*test.folders().app_data / "..persisted-scope.Xy12Zw"));
    EXPECT_TRUE(fs::exists(*test.folders().app_data / "vardeko.dat"));
}

TEST(PersistedScope, SavesAfterAllowedGrantsOnly) {
    TestHost test(register_file_services);
    const auto scope_file = scope_file_of(test.folders());
    EXPECT_FALSE(fs::exists(scope_file));  // nothing to restore, nothing saved at start

    test.host().file_grants().deny_file("/denied");
    EXPECT_FALSE(fs::exists(scope_file));
    test.host().file_grants().allow_file("/export.csv");
    const auto stored = stored_scope(test.folders());
    EXPECT_EQ(stored.allowed, std::vector<std::string>{"/export.csv"});
    EXPECT_EQ(stored.denied, (std::vector<std::string>{scope_file.string(), "/denied"}));
}

TEST(PersistedScope, ADamagedScopeFileRestoresNothing) {
    TempDir outside;
    write_file(outside / "a.xml", "a");
    auto bytes = encode_scope({{outside.path().string(), (outside / "**").string()}, {}});
    bytes.pop_back();
    TestHost test = host_with_scope_file(bytes);
    EXPECT_EQ(test.error("fs|exists", {{"path", (outside / "a.xml").string()}}), forbidden(outside / "a.xml"));
}

TEST(PersistedScope, AScopeFileThatCannotBeWrittenLeavesTheGrantsInMemory) {
    // The application data folder is taken by a plain file, so the scope file cannot be made.
    TestHost test(register_file_services,
                  [](const KnownFolders& folders) { write_file(*folders.app_data, "not a folder"); });
    TempDir outside;
    write_file(outside / "a.xml", "a");
    test.host().file_grants().allow_folder(outside.path(), true);
    EXPECT_EQ(test.ok("fs|read_text_file", {{"path", (outside / "a.xml").string()}}), "a");
}

}  // namespace
}  // namespace vardeko::testing
