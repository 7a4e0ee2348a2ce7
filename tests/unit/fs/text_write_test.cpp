// A text write replaces the chosen file whole or not at all, whatever stops it on the way.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "shell/logging.h"
#include "unit/fs/fs_test_support.h"
#include "unit/fs/small_tmpfs.h"
#include "unit/fs/unprivileged_user.h"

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

// A folder of the unprivileged user's own, outside the test's home, with the file chosen in it.
class TextWriteAsUser : public TextWrite {
protected:
    TempDir own;

    void SetUp() override {
        folder = own.path();
        chosen = folder / "G.csv";
        write_file(chosen, "old");
        UnprivilegedUser::owns(folder);
        UnprivilegedUser::owns(chosen);
        choose_save_path(test, chosen);
    }
    Outcome write_as_user(const std::string& text) {
        const UnprivilegedUser user;
        return test.call(text_write(chosen, text));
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

// Replacing a file needs no right on the file itself, only on its folder; the user's own rights on
// the file decide all the same.
TEST_F(TextWriteAsUser, LeavesAFileTheUserMayNotWriteAsItWas) {
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(chosen, read_only);
    EXPECT_EQ(failure_of(write_as_user("new")),
              "failed to open file at path: " + chosen.string() + " with error: Permission denied (os error 13)");
    EXPECT_EQ(read_file(chosen), "old");
    EXPECT_EQ(fs::status(chosen).permissions(), read_only);
    EXPECT_EQ(names_in(folder), std::set<std::string>{"G.csv"});
}

// A folder that may be written but not listed cannot be opened to be flushed; the new file stands
// under its name all the same, so the save is done, and the log says what is left undone.
TEST_F(TextWriteAsUser, ASaveIntoAFolderTheUserMayNotListIsDone) {
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
    std::mutex lock;
    std::vector<LogRecord> warnings;
    install_log_sink([&](const LogRecord& record) {
        std::lock_guard guard(lock);
        if (record.level == LogLevel::Warn) warnings.push_back(record);
    });
    const Outcome outcome = write_as_user("new");
    install_log_sink(nullptr);
    fs::permissions(folder, fs::perms::owner_all);

    EXPECT_TRUE(std::holds_alternative<Json>(outcome)) << failure_of(outcome);
    EXPECT_EQ(read_file(chosen), "new");
    EXPECT_EQ(names_in(folder), std::set<std::string>{"G.csv"});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].target, "vardeko::fs");
    EXPECT_EQ(warnings[0].message,
              chosen.string() + " is written, but its folder could not be flushed: Permission denied (os error 13)");
}

}  // namespace
}  // namespace vardeko::testing
