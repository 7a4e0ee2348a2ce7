#pragma once
// A part of a test run with the rights of an unprivileged user. Root may open any file for writing
// and list any folder, so where the tests run as root (as in CI) that part runs as "nobody"; elsewhere
// the tests' own user is unprivileged already. The switch is of the effective ids, which every thread
// of the process takes, so the host's workers act with the same rights.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace vardeko::testing {

class UnprivilegedUser {
public:
    static constexpr uid_t kNobody = 65534;

    // Gives the path to the user whose rights apply, so that their own rights on it are what counts.
    static void owns(const std::filesystem::path& path) {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
        }
    }

    UnprivilegedUser() : switched_(::geteuid() == 0) {
        if (switched_) {
            EXPECT_TRUE(::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0);
        }
    }
    ~UnprivilegedUser() {
        if (switched_) {
            EXPECT_TRUE(::seteuid(0) == 0 && ::setegid(0) == 0);
        }
    }
    UnprivilegedUser(const UnprivilegedUser&) = delete;
    UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;

private:
    bool switched_;
};

}  // namespace vardeko::testing
