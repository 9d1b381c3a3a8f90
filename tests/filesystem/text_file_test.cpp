/*
 * Tests write_file when a write fails partway and when the target name is a link, a folder or
 * under a missing folder, checking both contents and the folder's listing. FileSizeLimit forces
 * the partway failure, and names_in would show any leftover temporary file.
 */
#include "filesystem/text_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "filesystem/temp_folder.h"

namespace veldrin::filesystem {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// Sorted because directory_iterator's order is unspecified, so the listing can be compared with a
// fixed vector.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// While one lives, a write past the byte limit fails (EFBIG) after the bytes below it,
// as on a full disk: a write that stops midway.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // SIGXFSZ would otherwise end the process; while it is ignored, the write returns EFBIG
    // instead.
    signal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, signal_);
  }

 private:
  rlimit saved_{};
  sighandler_t signal_;
};

TEST(WriteFile, AWriteThatFailsMidwayLeavesTheOldContentAndNoTemporaryName) {
  TempFolder temp;
  write_bytes(temp / "record.json", "old");
  {
    // A 1000-byte write against a 100-byte limit must stop partway. The old limit returns at the
    // closing brace, before the checks.
    FileSizeLimit limit(100);
    EXPECT_FALSE(write_file(temp / "record.json", std::string(1000, 'n')));
  }
  EXPECT_EQ(read_bytes(temp / "record.json"), "old");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"record.json"});

  EXPECT_TRUE(write_file(temp / "record.json", "new"));
  EXPECT_EQ(read_bytes(temp / "record.json"), "new");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"record.json"});
}

TEST(WriteFile, ALinkOfThatNameIsReplacedNotWrittenThrough) {
  TempFolder temp;
  write_bytes(temp / "outside", "outside");
  fs::create_symlink(temp / "outside", temp / "marker");
  EXPECT_TRUE(write_file(temp / "marker", "mine"));
  EXPECT_FALSE(fs::is_symlink(temp / "marker"));
  EXPECT_EQ(read_bytes(temp / "marker"), "mine");
  EXPECT_EQ(read_bytes(temp / "outside"), "outside");

  fs::create_directory(temp / "folder");
  // A folder of that name and a missing parent folder are both refused, and the listing shows
  // neither left a file behind.
  EXPECT_FALSE(write_file(temp / "folder", "x"));
  EXPECT_FALSE(write_file(temp / "missing/marker", "x"));
  EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"folder", "marker", "outside"}));
}

}  // namespace
}  // namespace veldrin::filesystem
