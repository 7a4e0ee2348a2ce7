#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/descriptor.h"

#include "unit/fs/fs_test_support.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

class StatRequest : public ::testing::Test {
protected:
    TestHost test{register_file_services};
    fs::path home = test.home();
    fs::path reports = home / "Reports";
    TempDir outside_dir;
    fs::path outside = outside_dir.path();

    // The folder the requests reach, picked as the configuration page picks it.
    void SetUp() override {
        fs::create_directories(reports);
        pick_folders(test, {reports});
    }
    Json stat(const fs::path& path) { return test.ok("fs|stat", {{"path", path.string()}}); }
    std::string stat_error(const fs::path& path) { return test.error("fs|stat", {{"path", path.string()}}); }
};

void set_modified(const fs::path& path, std::time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The page compares two answers for one file to tell whether it changed: the fraction of the
// millisecond must come through.
TEST_F(StatRequest, AnswersSizeAndModificationTimeInMilliseconds) {
    write_file(reports / "a.xml", "<feedback/>");
    set_modified(reports / "a.xml", 1'700'000'000, 123'456'000);
    const Json answer = stat(reports / "a.xml");
    EXPECT_EQ(answer.at("size"), 11);
    EXPECT_DOUBLE_EQ(answer.at("mtimeMs").get<double>(), 1'700'000'000'123.456);

    fs::create_symlink(reports / "a.xml", reports / "link.xml");
    EXPECT_EQ(stat(reports / "link.xml"), answer);
    write_file(reports / "empty.gz", "");
    EXPECT_EQ(stat(reports / "empty.gz").at("size"), 0);
}

TEST_F(StatRequest, RefusesAtOnceWhatIsNoRegularFileAndWhatIsMissing) {
    fs::create_directories(reports);
    ASSERT_EQ(::mkfifo((reports / "pipe.xml").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::string error;
    };
    const Case cases[] = {
        {reports / "missing.xml", "No such file or directory (os error 2)"},
        {reports, "Is a directory (os error 21)"},
        // The test host waits for an answer only so long: a stat that waited for a writer fails here.
        {reports / "pipe.xml", "not a regular file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stat_error(c.path), "failed to open file at path: " + c.path.string() + " with error: " + c.error)
            << c.path;
    const Descriptor writer(::open((reports / "pipe.xml").c_str(), O_WRONLY | O_NONBLOCK));
}

TEST_F(StatRequest, ReachesOnlyWhatTheReadsReach) {
    write_file(outside / "a.xml", "a");
    fs::create_symlink(outside / "a.xml", home / "link.xml");
    EXPECT_EQ(stat_error(outside / "a.xml"), forbidden(outside / "a.xml"));
    EXPECT_EQ(stat_error(home / "link.xml"), forbidden(home / "link.xml"));

    test.host().file_grants().allow_folder(outside, true);
    EXPECT_EQ(stat(outside / "a.xml").at("size"), 1);
}

}  // namespace
}  // namespace vardeko::testing
