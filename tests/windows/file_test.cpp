// The Windows file door under wine: a folder's descriptor and the calls that work below it.

#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "helpers.h"
#include "platform/file.h"

namespace veldrin::platform {
namespace {

namespace fs = std::filesystem;
using windows_test::read_file;
using windows_test::TempFolder;
using windows_test::write_file;

// Opens the parent and records a non-fatal failure when it can't. It then hands back a folder with
// an empty name, so the test goes on and its own checks fail too.
ParentFolder parent_of(const fs::path& path) {
  std::optional<ParentFolder> parent = open_parent_folder(path);
  EXPECT_TRUE(parent) << path.string();
  return parent ? std::move(*parent) : ParentFolder{FileDescriptor(), ""};
}

TEST(WindowsFileDoor, ParentFolderIsTheOpenFolderAndTheLastName) {
  TempFolder temp("door-parent");
  const fs::path& t = temp.path();
  fs::create_directories(t / "folder");
  write_file(t / "file", "x");

  // The name is only the last part of the path. A trailing separator is ignored and a dot-dot
  // before the name is resolved, so folder/../other names other below t.
  EXPECT_EQ(parent_of(t / "record.json").name, "record.json");
  EXPECT_EQ(parent_of(t / "folder" / "").name, "folder");
  EXPECT_EQ(parent_of(t / "folder" / ".." / "other").name, "other");
  // A name that is no valid ASCII comes back as UTF-8.
  EXPECT_EQ(parent_of(t / L"Spiel\u00fc").name, "Spiel\xc3\xbc");

  // No parent comes back when the folder is missing or is really a file. The same holds for a
  // drive root, which has no last name, and for an empty path.
  EXPECT_FALSE(open_parent_folder(t / "missing" / "name"));
  EXPECT_FALSE(open_parent_folder(t / "file" / "name"));
  EXPECT_FALSE(open_parent_folder(t.root_path()));
  EXPECT_FALSE(open_parent_folder(fs::path()));
}

TEST(WindowsFileDoor, CreatedFilesAreNewBinaryAndUninheritable) {
  TempFolder temp("door-create");
  write_file(temp.path() / "taken", "taken");
  ParentFolder parent = parent_of(temp.path() / "file");
  const int folder = parent.folder.get();

  std::optional<FileDescriptor> file = create_file_at(folder, parent.name, 0666);
  ASSERT_TRUE(file);
  DWORD flags = 0;
  // The CRT descriptor is turned back into its system handle so the test can check that the
  // inherit flag is clear and started children don't receive it.
  ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(file->get())), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  // Line ends and a zero byte reach the file unchanged.
  const std::string bytes("a\nb\r\n\0z", 7);
  EXPECT_TRUE(write_all(file->get(), bytes));
  EXPECT_TRUE(sync_data(file->get()));
  EXPECT_TRUE(file->close_checked());
  EXPECT_EQ(read_file(temp.path() / "file"), bytes);

  // Creating refuses any existing name, whether it is the file just made or one made before. Both
  // keep their bytes, so no refused call truncated anything.
  EXPECT_FALSE(create_file_at(folder, "file", 0666));
  EXPECT_FALSE(create_file_at(folder, "taken", 0666));
  EXPECT_EQ(read_file(temp.path() / "file"), bytes);
  EXPECT_EQ(read_file(temp.path() / "taken"), "taken");
  // A folder's own flush has nothing left to do, and says so.
  EXPECT_TRUE(sync_all(folder));
}

TEST(WindowsFileDoor, RenameReplacesAFileAndRemoveTakesOnlyFiles) {
  TempFolder temp("door-rename");
  const fs::path& t = temp.path();
  write_file(t / "new", "new");
  write_file(t / "old", "old");
  fs::create_directories(t / "folder");
  ParentFolder parent = parent_of(t / "new");
  const int folder = parent.folder.get();

  // rename_replace_at puts new over old. It fails on a missing source and on a folder as the
  // target, and leaves both untouched.
  EXPECT_TRUE(rename_replace_at(folder, "new", "old"));
  EXPECT_EQ(read_file(t / "old"), "new");
  EXPECT_FALSE(fs::exists(t / "new"));
  EXPECT_FALSE(rename_replace_at(folder, "missing", "old"));
  EXPECT_FALSE(rename_replace_at(folder, "old", "folder"));
  EXPECT_EQ(read_file(t / "old"), "new");
  EXPECT_TRUE(fs::is_directory(t / "folder"));

  // remove_file_at refuses a folder and a missing name; only the file goes.
  EXPECT_FALSE(remove_file_at(folder, "folder"));
  EXPECT_FALSE(remove_file_at(folder, "missing"));
  EXPECT_TRUE(fs::is_directory(t / "folder"));
  EXPECT_TRUE(remove_file_at(folder, "old"));
  EXPECT_FALSE(fs::exists(t / "old"));
}

TEST(WindowsFileDoor, NamesBelowAFolderAreOneComponent) {
  TempFolder temp("door-names");
  const fs::path& t = temp.path();
  fs::create_directories(t / "inner");
  write_file(t / "inner" / "file", "inner");
  write_file(t / "file", "file");
  ParentFolder parent = parent_of(t / "file");
  const int folder = parent.folder.get();

  // Each name is empty, a dot name, or holds a separator of either kind. Others start with a drive
  // letter or use the colon form of a stream. Every call must refuse each name, whether it stands
  // as the source or the target.
  for (const char* name :
       {"", ".", "..", "inner\\file", "inner/file", "..\\file", "C:file", "file:stream"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(create_file_at(folder, name, 0666));
    EXPECT_FALSE(remove_file_at(folder, name));
    EXPECT_FALSE(rename_replace_at(folder, name, "renamed"));
    EXPECT_FALSE(rename_replace_at(folder, "file", name));
  }
  // Nothing outside the single name was touched, and no rename reached renamed.
  EXPECT_EQ(read_file(t / "inner" / "file"), "inner");
  EXPECT_EQ(read_file(t / "file"), "file");
  EXPECT_FALSE(fs::exists(t / "renamed"));
}

TEST(WindowsFileDoor, AnOpenFolderStaysWhereItIs) {
  TempFolder temp("door-hold");
  const fs::path& t = temp.path();
  fs::create_directories(t / "held");
  {
    ParentFolder parent = parent_of(t / "held" / "file");
    // While the open folder is held, the system won't move it, so the file created through the
    // descriptor lands in held.
    EXPECT_FALSE(MoveFileExW((t / "held").c_str(), (t / "moved").c_str(), 0));
    std::optional<FileDescriptor> file = create_file_at(parent.folder.get(), "file", 0666);
    ASSERT_TRUE(file);
  }
  // Leaving the block closes the file and the folder; only then can the folder be moved.
  EXPECT_TRUE(fs::exists(t / "held" / "file"));
  EXPECT_TRUE(MoveFileExW((t / "held").c_str(), (t / "moved").c_str(), 0));
}

}  // namespace
}  // namespace veldrin::platform
