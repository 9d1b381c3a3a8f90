// The Windows file-system forms under wine: the roaming data folder, free space, renames
// that never replace, the canonical form and mount points.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "helpers.h"
#include "platform/app_data_folder.h"
#include "platform/file_system.h"

namespace veldrin::platform {
namespace {

namespace fs = std::filesystem;
using windows_test::read_file;
using windows_test::TempFolder;
using windows_test::write_file;

// The folder must sit directly in the roaming folder that APPDATA names, and its last part must be
// the fixed identifier. fs::equivalent compares the file-system entries, so another spelling of
// the same folder still passes.
TEST(LauncherDataFolder, IsTheRoamingFolderJoinedWithTheIdentifier) {
  // The system's own environment names the same known folder.
  const wchar_t* app_data = _wgetenv(L"APPDATA");
  ASSERT_NE(app_data, nullptr);
  auto folder = launcher_data_folder();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(fs::equivalent(folder->parent_path(), app_data));
  EXPECT_EQ(folder->filename(), "com.veldrin.launcher");
}

// The reference figure comes straight from GetDiskFreeSpaceExW on the existing folder. The second
// query names two levels that were never created, so volume_free_bytes must still answer for the
// volume they would lie on.
TEST(VolumeFreeBytes, IsTheVolumesFreeSpaceAlsoBelowAMissingFolder) {
  TempFolder temp("free-space");
  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(temp.path().c_str(), &available, &total, &free));
  std::optional<std::uint64_t> measured = volume_free_bytes(temp.path());
  std::optional<std::uint64_t> below = volume_free_bytes(temp.path() / "missing" / "deeper");
  ASSERT_TRUE(measured);
  ASSERT_TRUE(below);
  // Other programs write meanwhile; the two calls must still agree on the volume.
  constexpr std::uint64_t kSlack = 256u << 20;
  auto close_to = [&](std::uint64_t value) {
    std::uint64_t expected = free.QuadPart;
    // Subtracting the smaller value from the larger keeps the unsigned difference from wrapping.
    return (value > expected ? value - expected : expected - value) < kSlack;
  };
  EXPECT_TRUE(close_to(*measured)) << *measured << " vs " << free.QuadPart;
  EXPECT_TRUE(close_to(*below)) << *below << " vs " << free.QuadPart;
}

TEST(RenameNoReplace, MovesOnlyOntoAFreeName) {
  TempFolder temp("rename");
  const fs::path& t = temp.path();
  write_file(t / "file", "file");
  write_file(t / "taken", "taken");
  fs::create_directories(t / "folder" / "inside");
  fs::create_directory(t / "empty-folder");

  // The refused moves are onto a taken file, a folder onto an existing empty folder, a file onto a
  // folder, and a missing source. The checks below show that none of them changed anything.
  EXPECT_FALSE(rename_no_replace(t / "file", t / "taken"));
  EXPECT_FALSE(rename_no_replace(t / "folder", t / "empty-folder"));
  EXPECT_FALSE(rename_no_replace(t / "file", t / "empty-folder"));
  EXPECT_FALSE(rename_no_replace(t / "missing", t / "anything"));
  EXPECT_EQ(read_file(t / "file"), "file");
  EXPECT_EQ(read_file(t / "taken"), "taken");
  EXPECT_TRUE(fs::is_empty(t / "empty-folder"));

  // A free name takes both a file and a whole folder, and the folder carries its contents along.
  EXPECT_TRUE(rename_no_replace(t / "file", t / "moved"));
  EXPECT_TRUE(rename_no_replace(t / "folder", t / "moved-folder"));
  EXPECT_EQ(read_file(t / "moved"), "file");
  EXPECT_TRUE(fs::is_directory(t / "moved-folder" / "inside"));
  EXPECT_FALSE(fs::exists(t / "file"));
}

TEST(CanonicalPath, IsTheExtendedLengthFinalPath) {
  TempFolder temp("canonical");
  fs::create_directories(temp.path() / "Game Folder" / "bin");
  write_file(temp.path() / "Game Folder" / "bin" / "game.exe", "MZ");

  std::optional<fs::path> folder = canonical_path(temp.path() / "Game Folder");
  // The dot and dot-dot parts must be resolved away, so the file's text is the folder's text plus
  // its two last names.
  std::optional<fs::path> file = canonical_path(temp.path() / "Game Folder/./bin/../bin/game.exe");
  ASSERT_TRUE(folder);
  ASSERT_TRUE(file);
  std::wstring text = folder->native();
  ASSERT_GE(text.size(), 7u);
  // The text must start with the extended-length prefix, followed by a drive letter, a colon and a
  // separator.
  EXPECT_EQ(text.substr(0, 4), L"\\\\?\\");
  EXPECT_TRUE(iswalpha(text[4]) && text[5] == L':' && text[6] == L'\\') << folder->string();
  EXPECT_EQ(file->native(), text + L"\\bin\\game.exe");
  EXPECT_NE(GetFileAttributesW(folder->c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Another spelling of the same folder gives the same text.
  std::wstring upper = (temp.path() / "GAME FOLDER").native();
  EXPECT_EQ(canonical_path(upper), folder);

  // A missing entry gives no result, and so does a path that continues below a file.
  EXPECT_FALSE(canonical_path(temp.path() / "missing"));
  EXPECT_FALSE(canonical_path(temp.path() / "Game Folder" / "bin" / "game.exe" / "below"));
}

TEST(IsMountPoint, DriveRootIsAndAFolderIsNot) {
  TempFolder temp("mount");
  fs::path root = temp.path().root_path();
  // The drive root of the temporary folder counts as a mount point and the folder itself does not.
  // A missing path gives no answer either way.
  EXPECT_EQ(is_mount_point(root), std::optional<bool>(true)) << root.string();
  EXPECT_EQ(is_mount_point(temp.path()), std::optional<bool>(false));
  EXPECT_EQ(is_mount_point(temp.path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace veldrin::platform
