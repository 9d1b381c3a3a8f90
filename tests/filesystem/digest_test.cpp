/*
 * Tests sha256_file: the lower-case hex digest of a whole file, for an empty file and for sizes of
 * exactly 65536 bytes and one byte more, where reading in pieces would split the data, plus the
 * sentence returned when the path cannot be read.
 */
#include "filesystem/digest.h"

#include <gtest/gtest.h>

#include "filesystem/temp_folder.h"

namespace veldrin::filesystem {
namespace {

using testing::TempFolder;
using testing::write_bytes;

TEST(Sha256File, LowerCaseHexOfTheWholeFileAcrossChunkBoundaries) {
  TempFolder temp;
  struct Case {
    std::string content;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {std::string(65536, 'Z'), "944044fe482bc4e91085c15c5a923a1b9e02eac98d3bce04997d6dbecd2a5b8d"},
      {std::string(65537, 'Z'), "866a0d5bb3f1ddb04de4ed7ef911957b0fff959c4bdf17569109727c7c2e1254"},
  };
  for (const auto& c : cases) {
    write_bytes(temp / "archive", c.content);
    Result<std::string> digest = sha256_file(temp / "archive");
    ASSERT_TRUE(digest) << c.content.size();
    EXPECT_EQ(c.digest, *digest);
  }
}

TEST(Sha256File, UnreadableFileFails) {
  TempFolder temp;
  // A missing file and a folder both fail with the same sentence.
  for (const auto& path : {temp / "missing", temp.path()}) {
    Result<std::string> digest = sha256_file(path);
    ASSERT_FALSE(digest);
    EXPECT_EQ("Downloaded archive could not be read.", digest.error());
  }
}

}  // namespace
}  // namespace veldrin::filesystem
