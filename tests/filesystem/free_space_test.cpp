/*
 * Tests that free_disk_space measures a missing path, or one below a plain file, on the nearest
 * existing ancestor, by comparing with statvfs on the temporary folder.
 */
#include "filesystem/free_space.h"

#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include "filesystem/temp_folder.h"

namespace veldrin::filesystem {
namespace {

using testing::TempFolder;

// Bytes open to unprivileged users: f_bavail blocks times the fragment size f_frsize.
std::uint64_t statvfs_free(const std::filesystem::path& path) {
  struct statvfs info {};
  EXPECT_EQ(0, statvfs(path.c_str(), &info));
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

TEST(FreeDiskSpace, MissingPathsAreMeasuredOnTheNearestExistingAncestor) {
  TempFolder temp;
  testing::write_bytes(temp / "file", "x");
  for (const auto& path :
       {temp.path(), temp / "missing", temp / "missing/two/levels", temp / "file/below-a-file"}) {
    Result<std::uint64_t> free = free_disk_space(path);
    ASSERT_TRUE(free) << path;
    // Other processes write meanwhile; the volume is what matters.
    std::uint64_t expected = statvfs_free(temp.path());
    // The 64 MiB tolerance absorbs other writes to the volume between the two measurements.
    EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(*free), 64.0 * 1024 * 1024)
        << path;
  }
  // available_space also succeeds on a path that does not exist yet.
  EXPECT_TRUE(available_space(temp / "missing"));
}

}  // namespace
}  // namespace veldrin::filesystem
