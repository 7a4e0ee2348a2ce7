/*
 * Exercises the file services' requests through a TestHost in which Reports and Processed in the
 * home are picked. It covers listing, existence, text and byte reads, reading by lines with
 * resource ids, renames between the picked folders and writes of a body to a path chosen in the
 * save dialog. Each test checks the answer or the exact failure text, a request-specific prefix
 * with the path followed by the system's message. Where a request fails, the disk is then checked
 * for anything it changed.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

#include "platform/descriptor.h"
#include "platform/located_path.h"

#include "unit/fs/fs_test_support.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

// The system's message for a missing file, as the failures below carry it.
const std::string kNotFound = "No such file or directory (os error 2)";

class FileService : public ::testing::Test {
protected:
    // Declaration order matters: home needs test, and both folders need home.
    TestHost test{register_file_services};
    fs::path home = test.home();
    fs::path reports = home / "Reports";
    fs::path processed = home / "Processed";

    // The folders the requests reach, picked as the configuration page picks them.
    void SetUp() override {
        // Both folders are created before they are picked.
        fs::create_directories(reports);
        fs::create_directories(processed);
        pick_folders(test, {reports, processed});
    }
    Json path_args(const fs::path& path) { return {{"path", path.string()}}; }
};

TEST_F(FileService, ListsDirectEntriesFollowingLinks) {
    write_file(reports / "a.xml", "<feedback/>");
    write_file(reports / "sub" / "inner.xml", "");
    fs::create_symlink(reports / "a.xml", reports / "link.xml");

    std::map<std::string, Json> entries;
    // Keyed by name, so the checks do not depend on the order of the listing.
    for (const auto& entry : test.ok("fs|read_dir", path_args(reports))) entries[entry.at("name")] = entry;
    // Three direct entries: a.xml, sub and the link; sub/inner.xml is not among them.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries["a.xml"], Json({{"name", "a.xml"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", false}}));
    EXPECT_EQ(entries["sub"], Json({{"name", "sub"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}}));
    // A link reports the kind of what it leads to, and isSymlink besides.
    EXPECT_EQ(entries["link.xml"],
              Json({{"name", "link.xml"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", true}}));
}

// An entry that cannot be examined is no plain file or folder: one link that leads nowhere must not
// keep the import from the files beside it.
TEST_F(FileService, ListingLeavesOutEntriesThatCannotBeExaminedAndFailsForAMissingFolder) {
    write_file(reports / "a.xml", "");
    fs::create_symlink(reports / "gone.xml", reports / "broken.xml");
    fs::create_symlink("loop.xml", reports / "loop.xml");
    const auto entries = test.ok("fs|read_dir", path_args(reports));
    // The link to a missing file and the looping link are both left out, so only a.xml remains.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("name"), "a.xml");
    EXPECT_EQ(test.error("fs|read_dir", path_args(reports / "missing")),
              "failed to read directory at path: " + (reports / "missing").string() + " with error: " + kNotFound);
    // A file named as a folder fails with the system's "Not a directory".
    EXPECT_EQ(test.error("fs|read_dir", path_args(reports / "a.xml")),
              "failed to read directory at path: " + (reports / "a.xml").string() +
                  " with error: Not a directory (os error 20)");
}

TEST_F(FileService, ListingGivesInvalidNamesWithReplacementCharacters) {
    write_file(reports / "bad\xff.xml", "");
    const auto entries = test.ok("fs|read_dir", path_args(reports));
    ASSERT_EQ(entries.size(), 1u);
    // The 0xff byte, which is not valid UTF-8, comes back as the replacement character's three
    // UTF-8 bytes.
    EXPECT_EQ(entries[0].at("name"), "bad\xef\xbf\xbd.xml");
}

TEST_F(FileService, ExistsAnswersForFilesFoldersAndLinkTargets) {
    write_file(reports / "a.xml", "");
    fs::create_symlink(reports / "a.xml", reports / "link.xml");
    EXPECT_EQ(test.ok("fs|exists", path_args(reports / "a.xml")), true);
    EXPECT_EQ(test.ok("fs|exists", path_args(reports)), true);
    // The link counts as existing because what it leads to exists.
    EXPECT_EQ(test.ok("fs|exists", path_args(reports / "link.xml")), true);
    // A missing file is answered false, not as a failure.
    EXPECT_EQ(test.ok("fs|exists", path_args(reports / "missing.xml")), false);
}

TEST_F(FileService, ReadsTextUnconvertedAndRefusesInvalidUtf8) {
    write_file(reports / "bom.xml", "\xef\xbb\xbf<a/>\r\n");
    write_file(reports / "ff.xml", "\xff");
    // The leading three bytes and the "\r\n" come back unchanged.
    EXPECT_EQ(test.ok("fs|read_text_file", path_args(reports / "bom.xml")), "\xef\xbb\xbf<a/>\r\n");
    // A lone 0xff byte is not UTF-8, and the read fails rather than replacing it.
    EXPECT_EQ(test.error("fs|read_text_file", path_args(reports / "ff.xml")),
              "failed to read file as text at path: " + (reports / "ff.xml").string() +
                  " with error: stream did not contain valid UTF-8");
}

TEST_F(FileService, ReadsBytesAsARawAnswer) {
    write_file(reports / "empty.gz", "");
    write_file(reports / "data.gz", std::string("\x1f\x8b\x00\xff", 4));
    // The answer is the Bytes alternative, not Json; an empty file gives empty Bytes.
    EXPECT_EQ(std::get<Bytes>(test.call("fs|read_file", path_args(reports / "empty.gz"))), Bytes{});
    EXPECT_EQ(std::get<Bytes>(test.call("fs|read_file", path_args(reports / "data.gz"))), (Bytes{0x1f, 0x8b, 0x00, 0xff}));
}

TEST_F(FileService, ReadFailuresCarryTheSystemsMessage) {
    fs::create_directories(reports);
    // All three reading requests share one open-failure message, for a missing file and for a
    // folder alike.
    for (const char* name : {"fs|read_text_file", "fs|read_file", "fs|read_text_file_lines"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure_of(test.call(name, path_args(reports / "missing.xml"))),
                  "failed to open file at path: " + (reports / "missing.xml").string() + " with error: " + kNotFound);
        EXPECT_EQ(failure_of(test.call(name, path_args(reports))),
                  "failed to open file at path: " + reports.string() + " with error: Is a directory (os error 21)");
    }
}

// Opening a pipe for reading waits for a writer, and reading it for data; a socket cannot be read as
// a file at all. Each is refused before it is opened.
TEST_F(FileService, ReadsRefuseAtOnceWhatIsNoRegularFile) {
    fs::create_directories(reports);
    const fs::path fifo = reports / "a.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socket = reports / "b.xml";
    const Descriptor listening(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size, so the check comes before strcpy copies the path into it.
    ASSERT_LT(socket.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket.c_str());
    // bind creates the socket file b.xml in Reports.
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A link to the pipe is refused too, so the check follows links.
    fs::create_symlink(fifo, reports / "link.xml");

    for (const fs::path& path : {fifo, socket, reports / "link.xml"}) {
        for (const char* name : {"fs|read_text_file", "fs|read_file", "fs|read_text_file_lines"}) {
            SCOPED_TRACE(path.string() + " " + name);
            // The test host waits for an answer only so long: a read that waits fails here.
            EXPECT_EQ(failure_of(test.call(name, path_args(path))),
                      "failed to open file at path: " + path.string() + " with error: not a regular file");
        }
    }
    // Should a read have waited after all, a writer lets it end, so that the host can end too.
    const Descriptor writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
}

TEST_F(FileService, ReadsAFileWholeOnlyUpToItsBound) {
    // 64 << 20 is 67108864 bytes, the figure the message names.
    constexpr std::uintmax_t kBound = std::uintmax_t{64} << 20;
    fs::create_directories(reports);
    // Sparse files: their sizes cost no disk.
    write_file(reports / "at.xml", "");
    // resize_file on an empty file makes a sparse file exactly at the bound; the next file is one
    // byte past it.
    fs::resize_file(reports / "at.xml", kBound);
    write_file(reports / "past.xml", "");
    fs::resize_file(reports / "past.xml", kBound + 1);
    for (const char* name : {"fs|read_text_file", "fs|read_file"}) {
        SCOPED_TRACE(name);
        // Both requests give the "as text" message for the file past the bound.
        EXPECT_EQ(failure_of(test.call(name, path_args(reports / "past.xml"))),
                  "failed to read file as text at path: " + (reports / "past.xml").string() +
                      " with error: the file holds more than 67108864 bytes, the most a file read whole may hold");
    }
    // A file exactly at the bound is still read whole.
    EXPECT_EQ(std::get<Bytes>(test.call("fs|read_file", path_args(reports / "at.xml"))).size(), kBound);
}

TEST_F(FileService, RenameKeepsTheFileAlreadyThereAndAnswersTheNameTheMovedOneGot) {
    struct Case {
        std::string name;
        std::vector<std::string> taken;
        std::string moved_to;
    };
    // Each row is a name, the names already in Processed and the name the moved file must get. A
    // number goes before ".xml.gz" as a whole for "a.xml.gz", but before ".xml" alone for the long
    // dotted name. A name without a dot gets it at the end, and with "report" and "report (1)"
    // taken, "report (2)" is next.
    const Case cases[] = {
        {"a.xml.gz", {"a.xml.gz"}, "a (1).xml.gz"},
        {"google.com!x.org!17!18.xml", {"google.com!x.org!17!18.xml"}, "google.com!x.org!17!18 (1).xml"},
        {"report", {"report", "report (1)"}, "report (2)"},
        {"b.xml", {}, "b.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(reports / c.name, "new");
        // The files already there get their own bytes, so that any overwrite would show.
        for (const auto& name : c.taken) write_file(processed / name, "old " + name);
        EXPECT_EQ(test.ok("fs|rename", {{"oldPath", (reports / c.name).string()}, {"newPath", (processed / c.name).string()}}),
                  (processed / c.moved_to).string());
        EXPECT_FALSE(fs::exists(reports / c.name));
        EXPECT_EQ(read_file(processed / c.moved_to), "new");
        for (const auto& name : c.taken) EXPECT_EQ(read_file(processed / name), "old " + name);
    }
}

TEST_F(FileService, RenameGivesUpOnceTheNumberedNamesRunOut) {
    write_file(reports / "a.xml", "new");
    write_file(processed / "a.xml", "old");
    // Every numbered form from "a (1).xml" to "a (1000).xml" is taken.
    for (int number = 1; number <= 1000; ++number) write_file(processed / ("a (" + std::to_string(number) + ").xml"), "");
    const auto target = processed / "a.xml";
    EXPECT_EQ(test.error("fs|rename", {{"oldPath", (reports / "a.xml").string()}, {"newPath", target.string()}}),
              "failed to rename old path: " + (reports / "a.xml").string() + " to new path: " + target.string() +
                  " with error: the name is taken, and so is every numbered form of it tried");
    // Once the names run out, the file stays where it was and the file already there is not
    // touched.
    EXPECT_EQ(read_file(reports / "a.xml"), "new");
    EXPECT_EQ(read_file(target), "old");
}

// The page moves report files into processed folders and nothing else: no new name, no folder.
TEST_F(FileService, RenameOnlyMovesAFileIntoAnotherFolderUnderItsOwnName) {
    write_file(reports / "a.xml", "a");
    write_file(reports / "sub" / "inner.xml", "");
    ASSERT_EQ(::mkfifo((reports / "pipe.xml").c_str(), 0600), 0);
    // A move to another name, even within the same folder, is refused with this message.
    const std::string must_stay = "a file keeps its name when it moves";
    struct Case {
        fs::path from;
        fs::path to;
        std::string error;
    };
    // Each row is a move the rename refuses and the system or service text after "with error: ": a
    // new name, a folder, a pipe, a missing destination folder and a missing source.
    const Case cases[] = {
        {reports / "a.xml", processed / "b.xml", must_stay},
        {reports / "a.xml", reports / "b.xml", must_stay},
        {reports / "sub", processed / "sub", "Is a directory (os error 21)"},
        {reports / "pipe.xml", processed / "pipe.xml", "not a regular file"},
        {reports / "a.xml", processed / "missing" / "a.xml", kNotFound},
        {reports / "gone.xml", processed / "gone.xml", kNotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test.error("fs|rename", {{"oldPath", c.from.string()}, {"newPath", c.to.string()}}),
                  "failed to rename old path: " + c.from.string() + " to new path: " + c.to.string() +
                      " with error: " + c.error)
            << c.to;
    }
    // The granted folder itself lies inside no granted folder.
    EXPECT_EQ(test.error("fs|rename", {{"oldPath", (reports / "a.xml").string()}, {"newPath", processed.string() + "/"}}),
              forbidden(processed.string() + "/"));
    EXPECT_EQ(read_file(reports / "a.xml"), "a");
    EXPECT_TRUE(fs::exists(reports / "sub" / "inner.xml"));
    // None of the refused moves left anything in Processed.
    EXPECT_TRUE(fs::is_empty(processed));
}

// A processed folder that is the source folder: each file is where it is to go.
TEST_F(FileService, RenameIntoTheFilesOwnFolderLeavesItAndAnswersItsPath) {
    write_file(reports / "a.xml", "a");
    // Processed gets a link back to Reports, so a move through it lands in the file's own folder.
    fs::create_directory_symlink(reports, processed / "alias");
    // Three spellings of the file's own place. Each answers that place as plain_form gives it, so
    // "reports/./a.xml" is answered without the ".".
    for (const fs::path& to : {reports / "a.xml", reports / "." / "a.xml", processed / "alias" / "a.xml"})
        EXPECT_EQ(test.ok("fs|rename", {{"oldPath", (reports / "a.xml").string()}, {"newPath", to.string()}}),
                  plain_form(to).string())
            << to;
    EXPECT_EQ(read_file(reports / "a.xml"), "a");
    // One entry only: no numbered copy was made beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(reports), fs::directory_iterator()), 1);
}

TEST_F(FileService, WritesExactlyTheBodysBytes) {
    // The old content is longer than the new, so any leftover tail would show after the write.
    write_file(home / "out.csv", "a much longer old content");
    choose_save_path(test, home / "out.csv");
    choose_save_path(test, home / "numbers.csv");
    ASSERT_TRUE(std::holds_alternative<Json>(test.call(text_write(home / "out.csv", "\xef\xbb\xbfx;y"))));
    // Exactly the body: the old, longer content leaves no tail behind.
    EXPECT_EQ(read_file(home / "out.csv"), "\xef\xbb\xbfx;y");

    // A channel that carries JSON only sends the bytes as numbers.
    Request numbers = text_write(home / "numbers.csv", "");
    // With no body, the bytes come as a JSON array of numbers, 104 and 105 being "h" and "i".
    numbers.body.reset();
    numbers.args = Json::array({104, 105});
    ASSERT_TRUE(std::holds_alternative<Json>(test.call(numbers)));
    EXPECT_EQ(read_file(home / "numbers.csv"), "hi");
}

TEST_F(FileService, TextWriteFailures) {
    const auto in_missing_folder = home / "missing" / "out.csv";
    Request no_path = text_write(home / "out.csv", "x");
    no_path.headers.erase("path");
    Request bad_path = text_write(home / "out.csv", "x");
    // The escape decodes to a single 0xff byte, which is not valid UTF-8.
    bad_path.headers["path"] = "%FF";
    Request no_body = text_write(home / "out.csv", "x");
    no_body.body.reset();
    Request bad_options = text_write(home / "out.csv", "x");
    bad_options.headers["options"] = "not json";
    // Both paths are chosen first, so the failures below come from the requests themselves, not
    // from the scope.
    choose_save_path(test, in_missing_folder);
    choose_save_path(test, home / "out.csv");

    // The write does not create a missing folder.
    EXPECT_EQ(failure_of(test.call(text_write(in_missing_folder, "x"))),
              "failed to open file at path: " + in_missing_folder.string() + " with error: " + kNotFound);
    EXPECT_FALSE(fs::exists(home / "missing"));
    EXPECT_EQ(failure_of(test.call(no_path)), "missing file path");
    EXPECT_EQ(failure_of(test.call(bad_path)), "path is not a valid UTF-8");
    EXPECT_EQ(failure_of(test.call(no_body)), "unexpected invoke body");
    // None of the three failing requests created the file.
    EXPECT_FALSE(fs::exists(home / "out.csv"));
    // Options that are not JSON do not stop the write.
    EXPECT_TRUE(std::holds_alternative<Json>(test.call(bad_options)));
    EXPECT_EQ(read_file(home / "out.csv"), "x");
}

TEST_F(FileService, ReadsLinesOneByOne) {
    write_file(reports / "lines.txt", "first\r\nsecond\nlast");
    const auto rid = test.ok("fs|read_text_file_lines", path_args(reports / "lines.txt"));
    std::vector<Json> lines;
    // Each next call answers one line until "done" is true.
    for (Json next; !(next = test.ok("fs|read_text_file_lines_next", {{"rid", rid}})).at("done");)
        lines.push_back(next.at("line"));
    // Both "\r\n" and "\n" end a line, and the last line needs no ending.
    EXPECT_EQ(lines, (std::vector<Json>{"first", "second", "last"}));
    // A reader that reached its end is released, and its id is no longer valid.
    EXPECT_EQ(test.error("fs|read_text_file_lines_next", {{"rid", rid}}), "The resource id " + rid.dump() + " is invalid.");

    // The page may also let go of a file before its end.
    const auto released = test.ok("fs|read_text_file_lines", path_args(reports / "lines.txt"));
    // resources|close releases a reader before its end.
    test.ok("resources|close", {{"rid", released}});
    EXPECT_EQ(test.error("fs|read_text_file_lines_next", {{"rid", released}}),
              "The resource id " + released.dump() + " is invalid.");
}

// A page that opens files for reading by lines and never reads them holds only so many; whatever it
// holds goes when it is gone.
TEST_F(FileService, HoldsOnlySoManyLineReadersAndNoneOfAPageThatIsGone) {
    write_file(reports / "lines.txt", "a\nb");
    const Json lines = path_args(reports / "lines.txt");
    // Refused opens hold no place.
    const Json outside = path_args(test.home() / "outside.txt");
    // Refused opens fill the limit many times over, yet the opens below still get every place.
    for (std::size_t i = 0; i < LineReaders::kMaxOpen; ++i)
        EXPECT_THAT(test.error("fs|read_text_file_lines", outside), ::testing::StartsWith("forbidden path: "));
    std::vector<Json> held;
    for (std::size_t i = 0; i < LineReaders::kMaxOpen; ++i) held.push_back(test.ok("fs|read_text_file_lines", lines));
    const std::string too_many = "failed to open file at path: " + (reports / "lines.txt").string() +
                                 " with error: too many files open for reading by lines (at most 256 at a time);"
                                 " release one first";
    // One more than kMaxOpen is refused with this message.
    EXPECT_EQ(test.error("fs|read_text_file_lines", lines), too_many);

    // A file read to its end, or released, makes room for one more.
    while (!test.ok("fs|read_text_file_lines_next", {{"rid", held.front()}}).at("done")) {}
    held.front() = test.ok("fs|read_text_file_lines", lines);
    // Closing the last reader frees a place as well, and then the limit is full again.
    test.ok("resources|close", {{"rid", held.back()}});
    held.back() = test.ok("fs|read_text_file_lines", lines);
    EXPECT_EQ(test.error("fs|read_text_file_lines", lines), too_many);

    // A reload, say: the page's files are closed, and the new page opens its own.
    test.host().notify_page_gone("main");
    for (const Json& rid : held)
        EXPECT_EQ(test.error("fs|read_text_file_lines_next", {{"rid", rid}}), "The resource id " + rid.dump() + " is invalid.");
    const Json reopened = test.ok("fs|read_text_file_lines", lines);
    // The new reader gets a place and starts at the first line.
    EXPECT_EQ(test.ok("fs|read_text_file_lines_next", {{"rid", reopened}}), Json::parse(R"({"line": "a", "done": false})"));
}

TEST_F(FileService, ResolvesARelativePathAgainstTheBaseFolderItsOptionsName) {
    write_file(*test.folders().app_data / "notes.txt", "n");
    pick_folders(test, {*test.folders().app_data});
    // A bare name is joined to the base folder that baseDir names, before the scope is consulted.
    EXPECT_EQ(test.ok("fs|read_text_file", {{"path", "notes.txt"}, {"options", {{"baseDir", 14}}}}), "n");
    // An unknown base is refused by its number.
    EXPECT_EQ(test.error("fs|exists", {{"path", "x"}, {"options", {{"baseDir", 99}}}}), "unknown base directory 99");
}

TEST_F(FileService, TakesFileUrlsAndRefusesOtherSchemes) {
    write_file(reports / "a b.xml", "x");
    // g_filename_to_uri percent-escapes the space, and the service takes the URL back to the path;
    // g_free releases the string GLib made.
    gchar* url = g_filename_to_uri((reports / "a b.xml").c_str(), nullptr, nullptr);
    EXPECT_EQ(test.ok("fs|read_text_file", {{"path", url}}), "x");
    g_free(url);
    // Any scheme other than file is refused as no path.
    EXPECT_EQ(test.error("fs|exists", {{"path", "https://example.com/a.xml"}}), "URL is not a valid path");
}

}  // namespace
}  // namespace vardeko::testing
