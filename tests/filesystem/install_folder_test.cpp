/*
 * Tests the steps before an install: validate_install_location maps each kind of bad text to its
 * sentence, prepare_install_folder creates a missing folder or requires an empty one,
 * temporary_names_folder picks the parent unless the folder is the root or a mount point,
 * create_staging_folder refuses an existing folder, and make_executable sets a fixed mode only on
 * regular files.
 */
#include "filesystem/install_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "filesystem/archive.h"
#include "filesystem/temp_folder.h"
#include "platform/file_system.h"

namespace veldrin::filesystem {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_bytes;

// A null error marks an accepted text, whose returned path must equal the text; a symlink to a
// folder counts as not a folder.
TEST(ValidateInstallLocation, Table) {
  TempFolder temp;
  write_bytes(temp / "file", "x");
  fs::create_directory_symlink(temp.path(), temp / "link");
  struct Case {
    std::string text;
    const char* error;  // null: accepted
  } cases[] = {
      {"", kInvalidInstallFolder},
      {"relative/game", kInvalidInstallFolder},
      {"/", kInvalidInstallFolder},
      // The system would read the path only up to the NUL byte: ".../game".
      {(temp / "game").string() + std::string("\0junk", 5), kInvalidInstallFolder},
      {(temp / "missing/game").string(), kInstallParentUnavailable},
      {(temp / "file/game").string(), kInstallParentUnavailable},
      {(temp / "file").string(), kInstallLocationNotFolder},
      {(temp / "link").string(), kInstallLocationNotFolder},  // leads to a folder
      {(temp / "game").string(), nullptr},
      {temp.path().string(), nullptr},
  };
  for (const auto& c : cases) {
    Result<fs::path> location = validate_install_location(c.text);
    if (c.error) {
      ASSERT_FALSE(location) << c.text;
      EXPECT_EQ(c.error, location.error()) << c.text;
    } else {
      ASSERT_TRUE(location) << c.text << ": " << location.error();
      EXPECT_EQ(c.text, location->string());
    }
  }
  // Validation alone never creates the folder it accepts.
  EXPECT_FALSE(fs::exists(temp / "game"));
}

// Any entry, even a hidden one, makes the folder busy; a plain file is refused and left untouched,
// and a path below a file cannot be created.
TEST(PrepareInstallFolder, CreatesMissingOrRequiresAnEmptyFolder) {
  TempFolder temp;
  ASSERT_TRUE(prepare_install_folder(temp / "a/b"));
  EXPECT_TRUE(fs::is_directory(temp / "a/b"));
  EXPECT_TRUE(prepare_install_folder(temp / "a/b"));  // empty: used unchanged

  write_bytes(temp / "a/b/.hidden", "");
  Status busy = prepare_install_folder(temp / "a/b");
  ASSERT_FALSE(busy);
  EXPECT_EQ(kInstallFolderNotEmpty, busy.error());

  write_bytes(temp / "file", "x");
  Status file = prepare_install_folder(temp / "file");
  ASSERT_FALSE(file);
  EXPECT_EQ(kInstallFolderUnreadable, file.error());
  EXPECT_EQ("x", testing::read_bytes(temp / "file"));

  Status below_file = prepare_install_folder(temp / "file/game");
  ASSERT_FALSE(below_file);
  EXPECT_EQ(kInstallFolderNotCreated, below_file.error());
}

// The root and a mount point map to themselves; any other folder, a link to a mount point
// included, maps to its parent.
TEST(TemporaryNamesFolder, ParentUnlessRootOrMountPoint) {
  TempFolder temp;
  fs::create_directory(temp / "game");
  EXPECT_EQ(temp.path(), temporary_names_folder(temp / "game"));
  EXPECT_EQ(fs::path("/"), temporary_names_folder("/"));
  // /proc is its own filesystem wherever these tests run.
  ASSERT_EQ(std::optional<bool>(true), platform::is_mount_point("/proc"));
  EXPECT_EQ(fs::path("/proc"), temporary_names_folder("/proc"));
  // A link to a mount point is no mount point: its names stay beside it.
  fs::create_directory_symlink("/proc", temp / "link");
  EXPECT_EQ(temp.path(), temporary_names_folder(temp / "link"));
}

// Parents are created on the way, but a second call on the same path fails, so an existing folder
// is never reused.
TEST(CreateStagingFolder, ExclusiveWithParents) {
  TempFolder temp;
  ASSERT_TRUE(create_staging_folder(temp / "up/.veldrin-install-1-2"));
  EXPECT_TRUE(fs::is_directory(temp / "up/.veldrin-install-1-2"));
  Status again = create_staging_folder(temp / "up/.veldrin-install-1-2");
  ASSERT_FALSE(again);
  EXPECT_EQ(kGameFilesNotInstalled, again.error());
}

// The file starts as 06600, with setuid, setgid and owner read and write; afterwards the mode is
// exactly 0755 masked by the umask, so both special bits are gone. Symlinks, folders and missing
// paths are refused.
TEST(MakeExecutable, ModeIs0755MinusUmaskAndNeverSetuidOrALink) {
  TempFolder temp;
  write_bytes(temp / "game", "#!/bin/sh\n");
  ASSERT_EQ(0, chmod((temp / "game").c_str(), 06600));
  ASSERT_TRUE(make_executable(temp / "game"));
  struct stat info {};
  ASSERT_EQ(0, stat((temp / "game").c_str(), &info));
  EXPECT_EQ(0755u & ~platform::current_umask(), info.st_mode & 07777);

  fs::create_symlink(temp / "game", temp / "link");
  EXPECT_FALSE(make_executable(temp / "link"));
  fs::create_directory(temp / "folder");
  EXPECT_FALSE(make_executable(temp / "folder"));
  EXPECT_FALSE(make_executable(temp / "missing"));
}

}  // namespace
}  // namespace veldrin::filesystem
