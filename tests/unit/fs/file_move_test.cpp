// Moves between two file systems: a small tmpfs of the test's own against the temporary home. Mounting
// needs root (as in CI); elsewhere these tests are skipped.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "unit/fs/fs_test_support.h"
#include "unit/fs/small_tmpfs.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

// Each test moves files from Reports to Processed in the temporary home with fs|rename. It mounts
// a small tmpfs over one of the two folders so that the move crosses file systems.
class CrossFileSystemMove : public ::testing::Test {
protected:
    // Members are set up in declaration order, so test, and with it the temporary home, exists
    // before the paths below are taken from it.
    TestHost test{register_file_services};
    fs::path home = test.home();
    fs::path reports = home / "Reports";
    fs::path processed = home / "Processed";

    // Both folders are picked before each test body runs, before any tmpfs is mounted over one of
    // them.
    void SetUp() override { pick_folders(test, {reports, processed}); }

    // The answer, or the failure's text.
    Json move(const std::string& name) {
        const Outcome outcome =
            test.call("fs|rename", {{"oldPath", (reports / name).string()}, {"newPath", (processed / name).string()}});
        const Json* answer = std::get_if<Json>(&outcome);
        // A failure becomes its text inside a Json, so answers and failures compare with one
        // EXPECT_EQ.
        return answer ? *answer : Json(failure_of(outcome));
    }
    std::string failure(const std::string& name, const std::string& error) {
        return "failed to rename old path: " + (reports / name).string() + " to new path: " + (processed / name).string() +
               " with error: " + error;
    }
};

TEST_F(CrossFileSystemMove, CopiesIntoPlaceUnderAFreeNameAndOnlyThenRemovesTheSource) {
    // A 1 MiB tmpfs over Processed. The checks cover kept mode bits, a modification time set 48
    // hours back, a name clash and a relative link.
    const SmallTmpfs other(processed, "1m");
    if (!other.mounted()) GTEST_SKIP() << other.why();
    write_file(reports / "a.xml", "report bytes");
    fs::permissions(reports / "a.xml", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(reports / "a.xml", written);
    write_file(reports / "b.xml", "new");
    write_file(processed / "b.xml", "old");
    fs::create_symlink("a.xml", reports / "link.xml");

    EXPECT_EQ(move("a.xml"), (processed / "a.xml").string());
    // Processed already holds a b.xml, so the moved file takes the free name "b (1).xml" and the
    // old one is left untouched.
    EXPECT_EQ(move("b.xml"), (processed / "b (1).xml").string());
    EXPECT_EQ(move("link.xml"), (processed / "link.xml").string());

    EXPECT_TRUE(fs::is_empty(reports));
    EXPECT_EQ(names_in(processed), (std::set<std::string>{"a.xml", "b.xml", "b (1).xml", "link.xml"}));
    EXPECT_EQ(read_file(processed / "a.xml"), "report bytes");
    EXPECT_EQ(fs::status(processed / "a.xml").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::last_write_time(processed / "a.xml"), written);
    EXPECT_EQ(read_file(processed / "b.xml"), "old");
    EXPECT_EQ(read_file(processed / "b (1).xml"), "new");
    // A link moves as a link, its text unchanged.
    EXPECT_EQ(fs::read_symlink(processed / "link.xml"), "a.xml");
}

TEST_F(CrossFileSystemMove, AFullTargetLeavesTheSourceAndNothingInTheTarget) {
    const SmallTmpfs other(processed, "64k");
    if (!other.mounted()) GTEST_SKIP() << other.why();
    // A 1 MiB file cannot fit a 64 KiB tmpfs. After the failure the source is whole and Processed
    // is empty, so no partial copy remains.
    const std::string bytes(1 << 20, 'r');
    write_file(reports / "big.xml", bytes);

    EXPECT_EQ(move("big.xml"), failure("big.xml", "No space left on device (os error 28)"));
    EXPECT_EQ(read_file(reports / "big.xml"), bytes);
    EXPECT_TRUE(fs::is_empty(processed));
}

TEST_F(CrossFileSystemMove, ASourceThatCannotBeRemovedTakesItsCopyBackOutOfTheTarget) {
    const SmallTmpfs source_side(reports, "1m");
    if (!source_side.mounted()) GTEST_SKIP() << source_side.why();
    write_file(reports / "a.xml", "report bytes");
    // Made read-only after the file is written, so the copy into Processed succeeds but removing
    // the source fails with os error 30.
    ASSERT_TRUE(source_side.make_read_only());
    fs::create_directories(processed);

    EXPECT_EQ(move("a.xml"), failure("a.xml", "Read-only file system (os error 30)"));
    EXPECT_EQ(read_file(reports / "a.xml"), "report bytes");
    EXPECT_TRUE(fs::is_empty(processed));
}

}  // namespace
}  // namespace vardeko::testing
