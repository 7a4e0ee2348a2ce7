/*
 * Checks which paths the file services let a page read, write and move, judged against the folders
 * and files the person granted. The first test drives FileScope directly with single entries and a
 * KnownFolders, passing each candidate through LocatedPath so that a path is judged where it
 * leads. The fixture tests go through a TestHost with the file services registered. They grant
 * folders with pick_folders and save paths with choose_save_path, then compare each request's
 * error with forbidden(path) and check on disk that a refused request changed nothing. Grants add
 * up on the host within a test, so each later request sees every earlier pick.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/located_path.h"
#include "services/fs/file_scope.h"
#include "unit/fs/fs_test_support.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

TEST(FileScope, MatchesFolderNamesLiterallyWithOnlyALastWildcard) {
    // Nothing here exists, so every path is tested as written.
    const std::string root = "/nonexistent-vardeko";
    // Only home is set, so "$HOME" expands and "$DOCUMENT" has no folder to stand for.
    KnownFolders folders;
    folders.home = root + "/home";
    struct Case {
        const char* entry;
        const char* path;
        bool allowed;
    };
    // Each row is one entry, one path under root and whether the scope built from that entry alone
    // must allow it.
    const Case cases[] = {
        {"/a[b]/**", "/a[b]/x.xml", true},
        {"/a[b]/**", "/ab/x.xml", false},
        {"/a[b]/**", "/a[b]", false},
        {"/a[b/**", "/a[b/deep/x.xml", true},
        {"/*x/**", "/ax/y", false},
        {"/*x/**", "/*x/y", true},
        {"/q?/**", "/qa/y", false},
        {"/f/*", "/f/x", true},
        {"/f/*", "/f/.hidden", true},
        {"/f/*", "/f/x/y", false},
        {"/f/*", "/f", false},
        {"/f", "/f", true},
        {"/f", "/f/x", false},
        {"/Reports/**", "/Reports/x.xml", true},
        {"/Reports/**", "/rEPORTS/x.xml", false},
        {"/Reports/**", "/Reports\\x.xml", false},
        {"/a\\b/**", "/a\\b/c", true},
        {"/a\\b/**", "/a/b/c", false},
        {"/f/**", "/f//x/./y", true},
        {"$HOME/**", "/home/x", true},
        {"$HOME/**", "/home", false},
        {"$DOCUMENT/**", "/home/x", false},  // a variable without its folder stands for nothing
    };
    for (const auto& c : cases) {
        const std::string entry = c.entry[0] == '$' ? c.entry : root + c.entry;
        // One entry in the first list, the second list empty, so each row is judged by its own
        // entry alone.
        const FileScope scope({entry}, {}, folders);
        EXPECT_EQ(scope.allows(LocatedPath(root + c.path).where()->string()), c.allowed) << c.entry << " against " << c.path;
    }
}

// Members are initialised in the order they are declared: home needs test, and outside needs
// outside_dir, so reordering these fields would read them before they are built.
class FileScopes : public ::testing::Test {
protected:
    TestHost test{register_file_services};
    fs::path home = test.home();
    TempDir outside_dir;
    fs::path outside = outside_dir.path();

    Json path_args(const fs::path& path) { return {{"path", path.string()}}; }
    // The single-folder form of pick_folders, used where one grant at a time is enough.
    void pick_folder(const fs::path& folder) { pick_folders(test, {folder}); }
};

// Reads reach the folders and files the person chose and the program's language files: no folder
// of the home, the documents or the program's data by itself, nothing else of the program's folder.
TEST_F(FileScopes, ReadsReachOnlyWhatThePersonChoseAndTheLanguageFiles) {
    // The host's known folders are optionals, dereferenced here, so these tests need each of them
    // to be set.
    const fs::path documents = *test.folders().documents;
    const fs::path app_data = *test.folders().app_data;
    const fs::path resource = *test.folders().resource;
    write_file(home / ".ssh" / "id_ed25519", "key");
    write_file(home / ".bashrc", "shell");
    write_file(documents / "notes.txt", "notes");
    write_file(app_data / "vardeko.dat", "{}");
    write_file(home / "Reports" / "2024" / "06" / "a.xml", "deep");
    // Before any grant, every one of these reads is refused, the program folder itself among them.
    for (const auto& path : {home / ".ssh" / "id_ed25519", home / ".bashrc", documents / "notes.txt",
                             app_data / "vardeko.dat", home / "Reports" / "2024" / "06" / "a.xml",
                             *test.folders().program})
        EXPECT_EQ(test.error("fs|read_text_file", path_args(path)), forbidden(path));
    // Listing is refused as well, for the resource folder too, even though its lang folder is
    // reachable.
    for (const auto& folder : {home, home / ".ssh", documents, app_data, resource})
        EXPECT_EQ(test.error("fs|read_dir", path_args(folder)), forbidden(folder));

    // A missing language file is answered false, not refused: lang under resource is within reach.
    EXPECT_EQ(test.ok("fs|exists", path_args(resource / "lang" / "xx.json")), false);
    // "language" only begins with "lang", and it is refused, so the grant is matched by whole
    // names, not by prefix.
    EXPECT_EQ(test.error("fs|exists", path_args(resource / "language")), forbidden(resource / "language"));
    // A picked folder opens its whole subtree, down to the file three folders deep.
    pick_folder(home / "Reports");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(home / "Reports" / "2024" / "06" / "a.xml")), "deep");
    // The save-dialog choice lets the file written beside the service be read back, and nothing
    // else in the home.
    choose_save_path(test, home / "export.csv");
    write_file(home / "export.csv", "saved");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(home / "export.csv")), "saved");
    EXPECT_EQ(test.error("fs|read_text_file", path_args(home / ".bashrc")), forbidden(home / ".bashrc"));
}

TEST_F(FileScopes, AFolderOutsideIsReachableOnceGranted) {
    write_file(outside / "Reports" / "sub" / "a.xml", "a");
    const auto file = outside / "Reports" / "sub" / "a.xml";
    // Before the pick, the file is refused.
    EXPECT_EQ(test.error("fs|read_text_file", path_args(file)), forbidden(file));

    pick_folder(outside / "Reports");
    // The one entry is the folder "sub".
    EXPECT_EQ(test.ok("fs|read_dir", path_args(outside / "Reports")).size(), 1u);
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(file)), "a");
    // The folder above a picked one stays out of reach.
    EXPECT_EQ(test.error("fs|read_dir", path_args(outside)), forbidden(outside));
}

TEST_F(FileScopes, AFolderWithBracketsIsGrantedExactly) {
    for (const char* name : {"a[b]", "c[d", "e]"}) write_file(outside / name / "r.xml", name);
    // "ab" is the name "a[b]" would match if brackets made a character class.
    write_file(outside / "ab" / "r.xml", "ab");
    pick_folder(outside / "a[b]");
    pick_folder(outside / "c[d");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "a[b]" / "r.xml")), "a[b]");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "c[d" / "r.xml")), "c[d");
    // Refused, so "a[b]" was granted as those four characters.
    EXPECT_EQ(test.error("fs|exists", path_args(outside / "ab" / "r.xml")), forbidden(outside / "ab" / "r.xml"));
    // "e]" was never picked, and no other grant covers it.
    EXPECT_EQ(test.error("fs|exists", path_args(outside / "e]" / "r.xml")), forbidden(outside / "e]" / "r.xml"));
    write_file(outside / "plain" / "r.xml", "plain");
    // A plain name picked after bracketed ones is granted the same way.
    pick_folder(outside / "plain");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "plain" / "r.xml")), "plain");
}

// A write reaches only the file the person chose in the save dialog: no fixed scope, no other grant.
TEST_F(FileScopes, OnlyThePathChosenInTheSaveDialogIsWritten) {
    choose_save_path(test, outside / "export.csv");
    // The call succeeds when it answers Json rather than a failure.
    EXPECT_TRUE(std::holds_alternative<Json>(test.call(text_write(outside / "export.csv", "x"))));
    EXPECT_EQ(read_file(outside / "export.csv"), "x");

    // The folder is picked before it exists and created only afterwards.
    pick_folder(outside / "picked");
    fs::create_directories(outside / "picked");
    // A file grant given straight to the host's grants, as a drop would give it, not through the
    // save dialog.
    test.host().file_grants().allow_file(outside / "dropped.csv");
    write_file(home / "Reports" / "a.xml", "a");
    // None of these was chosen in the save dialog: an unchosen file, one inside a picked folder,
    // the dropped file, a home file, a new home file and one in the program's data folder.
    for (const auto& path : {outside / "other.csv", outside / "picked" / "a.csv", outside / "dropped.csv",
                             home / "Reports" / "a.xml", home / "new.csv", *test.folders().app_data / "a.csv"}) {
        EXPECT_EQ(failure_of(test.call(text_write(path, "x"))), forbidden(path));
    }
    // A refused write creates no file and changes none that is there.
    EXPECT_FALSE(fs::exists(outside / "other.csv"));
    EXPECT_EQ(read_file(home / "Reports" / "a.xml"), "a");
}

// The program's files are read and never changed, even in a folder the person picked; the folders
// beside them are the person's own.
TEST_F(FileScopes, OnlyTheProgramsOwnFilesAreKeptFromChange) {
    const fs::path resource = *test.folders().resource;
    // The process id keeps these names apart from any other run that uses the same build folder.
    const std::string unique = "vardeko-test-" + std::to_string(::getpid());
    const fs::path language = resource / "lang" / (unique + ".json");
    const fs::path beside = resource / unique;
    // The program's folder is the build's: these go however the test ends.
    struct RemovedAtEnd {
        std::vector<fs::path> paths;
        ~RemovedAtEnd() {
            std::error_code ignored;
            for (const auto& path : paths) fs::remove_all(path, ignored);
        }
    } const removed{{language, beside}};
    write_file(language, "{}");
    write_file(beside / "in" / "a.xml", "a");
    fs::create_directories(beside / "done");
    // A file under the picked Reports with the language file's name, for a rename onto it.
    write_file(home / "Reports" / language.filename().string(), "decoy");
    // The picks include resource/lang itself, so the refusals below hold even inside a picked
    // folder.
    pick_folders(test, {beside, home / "Reports", resource / "lang"});
    // Save paths are chosen for two program files as well, and those writes are still refused
    // below.
    choose_save_path(test, language);
    choose_save_path(test, resource / "web-extensions" / "planted.so");
    choose_save_path(test, beside / "out.csv");
    const auto rename = [&](const fs::path& from, const fs::path& to) {
        return test.call("fs|rename", {{"oldPath", from.string()}, {"newPath", to.string()}});
    };

    // The language file stays readable.
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(language)), "{}");
    EXPECT_EQ(failure_of(test.call(text_write(language, "x"))), forbidden(language));
    EXPECT_EQ(failure_of(test.call(text_write(resource / "web-extensions" / "planted.so", "x"))),
              forbidden(resource / "web-extensions" / "planted.so"));
    // A rename onto a program file is refused by naming the program file, whichever side it is on.
    EXPECT_EQ(failure_of(rename(home / "Reports" / language.filename().string(), language)), forbidden(language));
    EXPECT_EQ(failure_of(rename(language, home / "Reports" / language.filename().string())), forbidden(language));
    // The resource folder itself cannot be moved away.
    EXPECT_EQ(failure_of(rename(resource, home / "Reports" / resource.filename().string())), forbidden(resource));
    EXPECT_EQ(read_file(language), "{}");

    // Inside the folder beside the program's files, a move works and answers the path the file
    // went to.
    EXPECT_EQ(std::get<Json>(rename(beside / "in" / "a.xml", beside / "done" / "a.xml")), (beside / "done" / "a.xml").string());
    EXPECT_TRUE(std::holds_alternative<Json>(test.call(text_write(beside / "out.csv", "csv"))));
    EXPECT_EQ(read_file(beside / "out.csv"), "csv");
}

// A move reaches only what lies inside a folder picked in the folder dialog (or dropped): no fixed
// scope, no file grant of the save dialog or of a drop.
TEST_F(FileScopes, AMoveReachesOnlyFoldersThePersonPicked) {
    const fs::path source = home / "mail" / "in";
    const fs::path processed = outside / "done";
    write_file(source / "authorized_keys", "sender's key");
    write_file(source / "G.csv", "sender's csv");
    write_file(home / ".ssh" / "id_ed25519", "private key");
    write_file(home / "docs" / "G.csv", "the person's own");
    fs::create_directories(processed);
    fs::create_directories(home / "out");
    // Both ends of a move must lie in these picked folders; the save choice and the drop grant
    // below count for no move.
    pick_folders(test, {source, processed});
    choose_save_path(test, home / "out" / "G.csv");
    test.host().file_grants().allow_file(home / "out" / "dropped.csv");
    struct Case {
        fs::path from;
        fs::path to;
        fs::path refused;
    };
    // refused is the path each failing move must name. Where the source is outside every pick it
    // is the one named, as in the third row, where neither end is picked; where only the
    // destination is outside, the destination is named.
    const Case cases[] = {
        {source / "authorized_keys", home / ".ssh" / "authorized_keys", home / ".ssh" / "authorized_keys"},
        {home / ".ssh" / "id_ed25519", processed / "id_ed25519", home / ".ssh" / "id_ed25519"},
        {home / "docs" / "G.csv", home / "out" / "G.csv", home / "docs" / "G.csv"},
        {source / "G.csv", home / "out" / "G.csv", home / "out" / "G.csv"},
        {source / "G.csv", home / "out" / "dropped.csv", home / "out" / "dropped.csv"},
        {source / "G.csv", processed, processed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test.error("fs|rename", {{"oldPath", c.from.string()}, {"newPath", c.to.string()}}), forbidden(c.refused))
            << c.from << " to " << c.to;
    // No row moved anything: both home files are unchanged, and both destination folders are still
    // empty.
    EXPECT_EQ(read_file(home / ".ssh" / "id_ed25519"), "private key");
    EXPECT_EQ(read_file(home / "docs" / "G.csv"), "the person's own");
    EXPECT_FALSE(fs::exists(home / ".ssh" / "authorized_keys"));
    EXPECT_TRUE(fs::is_empty(home / "out"));
    EXPECT_TRUE(fs::is_empty(processed));

    // Between the two picked folders the same file moves, and the answer is its new path.
    EXPECT_EQ(test.ok("fs|rename", {{"oldPath", (source / "G.csv").string()}, {"newPath", (processed / "G.csv").string()}}),
              (processed / "G.csv").string());
}

// The export writes its chosen path once chosen: a file moved there first would be written over. A
// taken name's numbered form is no way round.
TEST_F(FileScopes, NoMoveLandsOnAPathChosenForSaving) {
    const fs::path source = outside / "in";
    const fs::path processed = outside / "done";
    // Three files in the picked source, each with bytes that a wrongly landed move would carry
    // away.
    const std::pair<const char*, const char*> files[] = {
        {"written.csv", "the person's first"}, {"fresh.csv", "the person's second"}, {"taken.csv", "the person's third"}};
    for (const auto& [name, bytes] : files) write_file(source / name, bytes);
    // Already in processed: one name chosen for saving, and one whose numbered form is chosen.
    write_file(processed / "written.csv", "export");
    write_file(processed / "taken.csv", "kept");
    pick_folders(test, {source, processed});
    // "taken (1).csv" is the name a move of taken.csv into processed would land on, since
    // taken.csv is already there.
    for (const char* chosen : {"written.csv", "fresh.csv", "taken (1).csv"}) choose_save_path(test, processed / chosen);

    const std::pair<const char*, const char*> moves[] = {
        {"written.csv", "written.csv"}, {"fresh.csv", "fresh.csv"}, {"taken.csv", "taken (1).csv"}};
    // Each move is refused by naming the chosen path it would land on. For taken.csv that is
    // "taken (1).csv", so the numbered fallback is checked against the save choices too.
    for (const auto& [name, refused] : moves)
        EXPECT_EQ(test.error("fs|rename", {{"oldPath", (source / name).string()}, {"newPath", (processed / name).string()}}),
                  forbidden(processed / refused))
            << name;
    // The sources keep their bytes, and neither the export nor the kept file is written over.
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_file(source / name), bytes) << name;
    EXPECT_EQ(read_file(processed / "written.csv"), "export");
    EXPECT_EQ(read_file(processed / "taken.csv"), "kept");
    EXPECT_FALSE(fs::exists(processed / "fresh.csv"));
    EXPECT_FALSE(fs::exists(processed / "taken (1).csv"));
}

TEST_F(FileScopes, TheScopeFileIsDenied) {
    // The scope file in the program's data folder is refused to every request that reaches it.
    const auto scope_file = *test.folders().app_data / ".persisted-scope";
    write_file(scope_file, "");
    EXPECT_EQ(test.error("fs|read_file", path_args(scope_file)), forbidden(scope_file));
    EXPECT_EQ(failure_of(test.call(text_write(scope_file, "x"))), forbidden(scope_file));
    // Reached through a link in the home, it is refused all the same.
    fs::create_symlink(scope_file, home / "link");
    EXPECT_EQ(test.error("fs|read_file", path_args(home / "link")), forbidden(home / "link"));
}

// Names are the system's: exact bytes, "/" the only separator, a granted path never a pattern.
TEST_F(FileScopes, NamesAreExactBytesAndOnlySlashSeparates) {
    write_file(outside / "in" / "a" / "b.xml", "nested");
    // A backslash is part of the name here: "a\\b.xml" is a file of its own beside the folder "a".
    write_file(outside / "in" / "a\\b.xml", "literal");
    pick_folder(outside / "in");
    // The path joins the picked folder and "a\\b.xml" as a string, and the literal file answers,
    // not the nested one.
    EXPECT_EQ(test.ok("fs|read_text_file", {{"path", (outside / "in").string() + "/a\\b.xml"}}), "literal");

    write_file(outside / "Reports" / "a.xml", "picked");
    // A sibling whose name differs only in case.
    write_file(outside / "reports" / "a.xml", "sibling");
    pick_folder(outside / "Reports");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "Reports" / "a.xml")), "picked");
    // The picked "Reports" does not cover "reports": names are compared byte for byte.
    EXPECT_EQ(test.error("fs|read_text_file", path_args(outside / "reports" / "a.xml")),
              forbidden(outside / "reports" / "a.xml"));

    for (const char* name : {"*", "**", "other"}) write_file(outside / "p" / name / "a.xml", name);
    // Folders named "*" and "**" are granted as those names, not as patterns.
    pick_folder(outside / "p" / "*");
    pick_folder(outside / "p" / "**");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "p" / "*" / "a.xml")), "*");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "p" / "**" / "a.xml")), "**");
    // Had "*" been a pattern, "other" would be granted as well.
    EXPECT_EQ(test.error("fs|read_text_file", path_args(outside / "p" / "other" / "a.xml")),
              forbidden(outside / "p" / "other" / "a.xml"));
    EXPECT_EQ(test.error("fs|read_dir", path_args(outside / "p")), forbidden(outside / "p"));
}

TEST_F(FileScopes, ParentStepsAreRefusedBeforeAnyScope) {
    const std::string traverse = "cannot traverse directory, rewrite the path without the use of `../`";
    // "/nowhere" does not exist and lies outside every grant, yet the answer is the traversal
    // message: ".." is refused before any scope is consulted.
    for (const std::string& path : {std::string("/nowhere/../etc/passwd"), (home / "Reports" / ".." / "x").string()})
        EXPECT_EQ(test.error("fs|exists", {{"path", path}}), traverse) << path;
    // Only "/" separates: this is one name in the home.
    pick_folder(home);
    // It is answered false rather than refused, so it was judged inside the home grant.
    EXPECT_EQ(test.ok("fs|exists", {{"path", (home / "Reports").string() + "\\..\\x"}}), false);
}

TEST_F(FileScopes, LinksAreJudgedByWhatTheyLeadTo) {
    write_file(outside / "secret.txt", "s");
    fs::create_directories(outside / "folder");
    fs::create_directories(home / "Reports");
    // Three links in the picked Reports: to a file outside, to a folder outside, and to a file
    // outside that does not exist.
    fs::create_symlink(outside / "secret.txt", home / "Reports" / "to-file");
    fs::create_symlink(outside / "folder", home / "Reports" / "to-folder");
    fs::create_symlink(outside / "new.txt", home / "Reports" / "dangling");
    fs::create_directories(home / "Moved");
    pick_folders(test, {home / "Reports", home / "Moved"});

    // The link lies in a granted folder, but it leads outside, and so it is refused.
    EXPECT_EQ(test.error("fs|read_text_file", path_args(home / "Reports" / "to-file")),
              forbidden(home / "Reports" / "to-file"));
    // A write is judged by where it would land, for a link whose target is missing too.
    for (const auto& path : {home / "Reports" / "dangling", home / "Reports" / "to-folder" / "new.txt"})
        EXPECT_EQ(failure_of(test.call(text_write(path, "x"))), forbidden(path));
    // Neither refused write created anything where the link leads.
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_FALSE(fs::exists(outside / "folder" / "new.txt"));

    // A link that stays inside the scopes is followed.
    write_file(home / "Reports" / "a.xml", "a");
    fs::create_symlink(home / "Reports" / "a.xml", home / "Reports" / "to-inside");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(home / "Reports" / "to-inside")), "a");

    // A rename moves the link itself, never what it leads to.
    const auto moved = home / "Moved" / "to-file";
    // Moving the link within picked folders is allowed though it leads outside, since only the
    // link moves.
    EXPECT_EQ(test.ok("fs|rename", {{"oldPath", (home / "Reports" / "to-file").string()}, {"newPath", moved.string()}}),
              moved.string());
    EXPECT_TRUE(fs::is_symlink(moved));
    // The file outside is untouched.
    EXPECT_EQ(read_file(outside / "secret.txt"), "s");
}

TEST_F(FileScopes, AGrantedFolderIsMatchedThroughTheLinksInItsPath) {
    write_file(outside / "real" / "a.xml", "a");
    fs::create_symlink(outside / "real", outside / "alias");
    // Only the alias is picked, and the grant covers where it leads.
    pick_folder(outside / "alias");
    // The real path was never picked, yet it is read.
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "real" / "a.xml")), "a");
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(outside / "alias" / "a.xml")), "a");
}

// Every way a path may lead somewhere: where it is judged is where a request on it really acts.
TEST(FileScope, ALocatedPathIsWhereThePathLeads) {
    TempDir dir;
    // Made canonical so that the expected forms match the resolved ones even if the temp folder's
    // own path runs through links.
    const fs::path root = fs::canonical(dir.path());
    write_file(root / "real" / "a.xml", "a");
    fs::create_directory_symlink(root / "real", root / "linked");
    fs::create_symlink(root / "real" / "a.xml", root / "alias.xml");
    // A relative link to another link, resolved against root.
    fs::create_symlink("alias.xml", root / "chain.xml");
    fs::create_symlink(root / "real" / "gone.xml", root / "dangling.xml");
    // A link that leads to itself.
    fs::create_symlink("loop.xml", root / "loop.xml");
    // Each row is a path under root and the place it must lead to. For example
    // "linked/missing/new.xml" resolves "linked" to "real" and keeps the missing tail, giving
    // "real/missing/new.xml".
    const std::pair<const char*, const char*> cases[] = {
        {"real/a.xml", "real/a.xml"},
        {"real", "real"},
        {"linked", "real"},
        {"alias.xml", "real/a.xml"},
        {"chain.xml", "real/a.xml"},
        {"linked/a.xml", "real/a.xml"},
        {"linked/new.xml", "real/new.xml"},
        {"dangling.xml", "real/gone.xml"},
        {"linked/missing/new.xml", "real/missing/new.xml"},
        {"linked/./a.xml", "real/a.xml"},
    };
    for (const auto& [path, form] : cases) {
        const LocatedPath located(root / path);
        // ASSERT, so that the dereference below never meets an empty location.
        ASSERT_TRUE(located.where()) << path;
        EXPECT_EQ(*located.where(), root / form) << path;
    }
    // A loop leads nowhere and has no location.
    EXPECT_FALSE(LocatedPath(root / "loop.xml").where());
}

}  // namespace
}  // namespace vardeko::testing
