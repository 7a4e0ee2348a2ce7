/*
 * Checks that grant_dropped_files turns dropped paths into file grants: an existing file is
 * granted as its own path, an existing folder as itself plus its whole tree, and a path that no
 * longer exists as nothing at all.
 */
#include <gtest/gtest.h>

#include "shell/dropped_files.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

namespace fs = std::filesystem;

TEST(DroppedFiles, AFileIsGrantedAloneAFolderWithItsTreeAndAVanishedPathNotAtAll) {
    testing::TempDir outside;
    const fs::path file = outside / "report.xml.gz", folder = outside / "reports", gone = outside / "gone.xml";
    testing::write_file(file, "x");
    fs::create_directories(folder);
    FileGrants grants;
    grant_dropped_files(grants, {file, folder, gone});
    EXPECT_EQ(grants.allowed(), (std::vector<std::string>{file.string(), folder.string(), (folder / "**").string()}));
}

}  // namespace
}  // namespace vardeko
