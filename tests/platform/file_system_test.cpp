/*
 * Checks current_umask against the mask the process really has. It also checks that
 * rename_no_replace refuses every existing target, whether an empty folder, a file or a dangling
 * link. The rename checks run twice through the seam, once as normal and once with the kernel's
 * no-replace flag refused.
 */
#include "platform/file_system.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "filesystem/temp_folder.h"
#include "support/rename_seam.h"

namespace veldrin::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_bytes;

TEST(CurrentUmask, MatchesTheProcessMask) {
  // umask sets the new mask and returns the old one, which the test puts back afterwards so other
  // tests keep the process mask.
  mode_t mask = umask(027);
  EXPECT_EQ(027u, current_umask());
  umask(mask);
}

// Also where the file system refuses the system's no-replace flag (NFS, 9p, some FUSE).
TEST(RenameNoReplace, NeverReplacesAnEmptyFolderOrAFile) {
  // refusing is null on the normal pass and non-null on the pass where the no-replace flag is
  // refused.
  testing::for_both_rename_behaviours([](const testing::NoReplaceFlagRefused* refusing) {
    TempFolder temp;
    fs::create_directory(temp / "from");
    write_bytes(temp / "from/f", "1");
    fs::create_directory(temp / "empty");
    write_bytes(temp / "file", "2");
    fs::create_symlink(temp / "missing", temp / "dangling");
    EXPECT_FALSE(rename_no_replace(temp / "from", temp / "empty"));
    EXPECT_FALSE(rename_no_replace(temp / "from/f", temp / "file"));
    // A dangling link still takes up the name, even though its target does not exist, so the
    // rename is refused and the link stays.
    EXPECT_FALSE(rename_no_replace(temp / "from/f", temp / "dangling"));
    EXPECT_EQ("2", testing::read_bytes(temp / "file"));
    EXPECT_TRUE(fs::is_symlink(temp / "dangling"));
    EXPECT_TRUE(rename_no_replace(temp / "from", temp / "to"));
    EXPECT_EQ("1", testing::read_bytes(temp / "to/f"));
    if (refusing != nullptr) {
      // There were four rename_no_replace calls on this pass, and each one first hit the refused
      // flag.
      EXPECT_EQ(refusing->refused_calls(), 4);
    }
  });
}

}  // namespace
}  // namespace veldrin::platform
