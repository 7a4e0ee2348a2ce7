// The file tests run again under preloaded shims that make every file system refuse what some mounts
// refuse. Such a run names its shim in VARDEKO_PRELOADED_SHIM, and then this test fails unless the
// shim is in effect: without it the tests would pass on the plain file system and prove nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/descriptor.h"
#include "support/test_host.h"

namespace vardeko::testing {
namespace {

// What each of the file system's answers is under a shim: 0 for success, else the error number.
struct Answers {
    int unnamed_file;
    int hard_link;
    int no_replace_rename;
};

int answer_of(int result) { return result < 0 ? errno : 0; }

Answers answers_here() {
    const TempDir dir;
    write_file(dir / "a", "a");
    const Descriptor folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const Descriptor unnamed(::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    Answers answers{};
    answers.unnamed_file = answer_of(unnamed.get());
    answers.hard_link = answer_of(::linkat(folder.get(), "a", folder.get(), "linked", 0));
    answers.no_replace_rename = answer_of(::renameat2(folder.get(), "a", folder.get(), "renamed", RENAME_NOREPLACE));
    return answers;
}

TEST(PreloadedShim, IsInEffect) {
    const char* named = std::getenv("VARDEKO_PRELOADED_SHIM");
    if (named == nullptr) GTEST_SKIP() << "no shim named: the file tests run on the plain file system";
    struct Case {
        std::string shim;
        Answers answers;
    };
    const Case cases[] = {
        {"plain-renames", {EOPNOTSUPP, EPERM, EINVAL}},
        {"no-hard-links", {0, EPERM, 0}},
    };
    for (const auto& c : cases) {
        if (c.shim != named) continue;
        const Answers here = answers_here();
        EXPECT_EQ(here.unnamed_file, c.answers.unnamed_file) << "unnamed file";
        EXPECT_EQ(here.hard_link, c.answers.hard_link) << "hard link";
        EXPECT_EQ(here.no_replace_rename, c.answers.no_replace_rename) << "no-replace rename";
        return;
    }
    FAIL() << "no shim is known as " << named;
}

}  // namespace
}  // namespace vardeko::testing
