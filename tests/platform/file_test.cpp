/*
 * Opens a work folder through the folder-relative calls and puts a link to an outside folder where
 * each call expects a name of its own. Every call must refuse the link rather than follow it, and
 * the link, the file and the outside folder must all be unchanged afterwards. A second test
 * renames between two folder descriptors and checks that an occupied name is never replaced, both
 * with and without the no-replace flag.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <functional>

#include "filesystem/temp_folder.h"
#include "support/rename_seam.h"

namespace veldrin::platform {
namespace {

namespace fs = std::filesystem;
using veldrin::testing::read_bytes;
using veldrin::testing::TempFolder;
using veldrin::testing::write_bytes;

// Each folder-relative call meets a link to a folder outside where it expected a name of its
// own: it refuses, and the outside folder stays as it was.
TEST(FolderRelativeFile, ALinkInPlaceOfANameIsNeverFollowed) {
  TempFolder temp;
  fs::create_directory(temp / "outside");
  write_bytes(temp / "outside/kept", "outside");
  fs::create_directory(temp / "work");
  fs::create_directory_symlink(temp / "outside", temp / "work/link");
  write_bytes(temp / "work/file", "mine");
  // work is opened relative to the descriptor of its parent. The ParentFolder is a temporary here,
  // while work owns its own descriptor.
  std::optional<FileDescriptor> work =
      open_folder_at(open_parent_folder(temp / "work")->folder.get(), "work");
  ASSERT_TRUE(work);
  // This is a borrowed descriptor, valid while work lives, which covers every case below.
  const int folder = work->get();

  // The cases cover the link opened as a folder, a plain file opened as a folder, and a folder
  // made or a file created on the link's name. They also cover asking whether the link is a
  // folder, renaming onto it, a path that passes through it, and "..", which would climb out of
  // the work folder.
  struct Case {
    const char* name;
    std::function<bool()> call;  // true when the call did what it was asked
  } cases[] = {
      {"open a folder", [&] { return open_folder_at(folder, "link").has_value(); }},
      {"open a file as a folder", [&] { return open_folder_at(folder, "file").has_value(); }},
      {"make a folder",
       [&] { return make_folder_at(folder, "link", 0700) != FolderCreation::kTaken; }},
      {"create a file", [&] { return create_file_at(folder, "link", 0600).has_value(); }},
      {"is a folder", [&] { return is_folder_at(folder, "link").value_or(true); }},
      {"rename onto it", [&] { return rename_no_replace_at(folder, "file", folder, "link"); }},
      {"a path through it", [&] { return create_file_at(folder, "link/new", 0600).has_value(); }},
      {"climb out", [&] { return create_file_at(folder, "..", 0600).has_value(); }},
  };
  // Each entry returns true only when it did what it was asked. So make_folder_at passes only by
  // reporting kTaken, and is_folder_at passes only by giving a definite false, since
  // value_or(true) turns an empty answer into a failure.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call()) << c.name;
  }
  // The link itself must still be a link, so no call replaced it.
  EXPECT_TRUE(fs::is_symlink(temp / "work/link"));
  EXPECT_EQ(read_bytes(temp / "work/file"), "mine");
  std::vector<fs::path> outside(fs::directory_iterator(temp / "outside"), {});
  EXPECT_EQ(outside, std::vector<fs::path>{temp / "outside/kept"});
}

// Also where the file system refuses the system's no-replace flag (NFS, 9p, some FUSE).
TEST(FolderRelativeFile, RenameBetweenFoldersNeverReplaces) {
  veldrin::testing::for_both_rename_behaviours([](const veldrin::testing::NoReplaceFlagRefused*) {
    TempFolder temp;
    fs::create_directories(temp / "from/staged");
    fs::create_directories(temp / "to/taken");
    std::optional<ParentFolder> from = open_parent_folder(temp / "from/staged");
    std::optional<ParentFolder> to = open_parent_folder(temp / "to/taken");
    ASSERT_TRUE(from && to);
    // The destination name already holds an empty folder, so the rename is refused and the staged
    // folder stays where it was.
    EXPECT_FALSE(rename_no_replace_at(from->folder.get(), "staged", to->folder.get(), "taken"));
    EXPECT_TRUE(fs::is_directory(temp / "from/staged"));
    EXPECT_TRUE(rename_no_replace_at(from->folder.get(), "staged", to->folder.get(), "placed"));
    EXPECT_TRUE(fs::is_directory(temp / "to/placed"));
    // sync_all is called on the destination folder's descriptor after the rename.
    EXPECT_TRUE(sync_all(to->folder.get()));
  });
}

}  // namespace
}  // namespace veldrin::platform
