// A text write replaces the chosen file whole or not at all, whatever stops it on the way.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "unit/fs/fs_test_support.h"
#include "unit/fs/small_tmpfs.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

class TextWrite : public ::testing::Test {
protected:
    TestHost test{register_file_services};
    fs::path folder = test.home() / "exports";
    fs::path chosen = folder / "G.csv";

    std::string write(const std::string& text) {
        choose_save_path(test, chosen);
        const Outcome outcome = test.call(text_write(chosen, text));
        return std::holds_alternative<Json>(outcome) ? "" : failure_of(outcome);
    }
};

TEST_F(TextWrite, ReplacesTheFileWholeAndKeepsItsMode) {
    write_file(chosen, std::string(40 * 1024, 'o'));
    fs::permissions(chosen, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(write("new"), "");
    EXPECT_EQ(read_file(chosen), "new");
    EXPECT_EQ(fs::status(chosen).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in(folder), std::set<std::string>{"G.csv"});
}

TEST_F(TextWrite, ThroughALinkReplacesTheFileItLeadsTo) {
    write_file(test.home() / "docs" / "G.csv", "old");
    fs::create_directories(folder);
    fs::create_symlink(test.home() / "docs" / "G.csv", chosen);
    EXPECT_EQ(write("new"), "");
    EXPECT_TRUE(fs::is_symlink(chosen));
    EXPECT_EQ(read_file(test.home() / "docs" / "G.csv"), "new");
    EXPECT_EQ(names_in(test.home() / "docs"), std::set<std::string>{"G.csv"});
}

// The disk refuses the new bytes (no room) or any new name (read-only): the old file stays as it was.
TEST_F(TextWrite, AFailureLeavesTheOldFileByteForByteAndNothingBeside) {
    const std::string old(40 * 1024, 'o');
    struct Case {
        const char* what;
        bool read_only;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"full", false, std::string(256 * 1024, 'n'),
         "failed to write bytes to file at path: " + chosen.string() + " with error: No space left on device (os error 28)"},
        {"read-only", true, "n", "failed to open file at path: " + chosen.string() + " with error: Read-only file system (os error 30)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SmallTmpfs disk(folder, "64k");
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        write_file(chosen, old);
        if (c.read_only) {
            ASSERT_TRUE(disk.make_read_only());
        }
        EXPECT_EQ(write(c.text), c.error);
        EXPECT_EQ(read_file(chosen), old);
        EXPECT_EQ(names_in(folder), std::set<std::string>{"G.csv"});
    }
}

}  // namespace
}  // namespace vardeko::testing
