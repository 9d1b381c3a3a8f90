#include "filesystem/archive.h"

#include <gtest/gtest.h>

#include <limits>

#include "filesystem/digest.h"
#include "filesystem/temp_folder.h"
#include "support/zip_writer.h"

namespace veldrin::filesystem {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_zip;
using testing::ZipEntrySpec;

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// One extraction of a built archive into root/stage, and everything that appeared beside
// the archive and the staging folder (which must stay empty).
struct Extraction {
  Status status;
  std::vector<std::string> outside;
};

class ArchiveTest : public ::testing::Test {
 protected:
  fs::path stage() const { return temp_ / "stage"; }

  Extraction extract(const std::vector<ZipEntrySpec>& entries, std::uint64_t budget = kUnlimited) {
    fs::remove_all(stage());
    fs::create_directory(stage());
    write_zip(temp_ / "archive.zip", entries);
    Extraction result{extract_archive(temp_ / "archive.zip", stage(), budget), {}};
    for (auto it = fs::recursive_directory_iterator(temp_.path());
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == stage()) {
        it.disable_recursion_pending();
      } else if (it->path() != temp_ / "archive.zip") {
        result.outside.push_back(it->path().string());
      }
    }
    return result;
  }

  TempFolder temp_;
};

TEST_F(ArchiveTest, WritesFilesAndFoldersBelowTheDestination) {
  Extraction run = extract({
      {.name = "bin/game", .data = "#!/bin/sh\nexit 0\n"},
      {.name = "data\\", .data = ""},
      {.name = "data\\level.txt", .data = std::string(100000, 'L'), .deflate = true},
      {.name = "a/../b.txt", .data = "b"},
      {.name = "./c/./d.txt", .data = "d"},
      {.name = "bin/game", .data = "replaced"},  // a later entry of the same name truncates
  });
  ASSERT_TRUE(run.status) << run.status.error();
  EXPECT_TRUE(run.outside.empty());
  EXPECT_EQ("replaced", read_bytes(stage() / "bin/game"));
  EXPECT_EQ(std::string(100000, 'L'), read_bytes(stage() / "data/level.txt"));
  EXPECT_EQ("b", read_bytes(stage() / "b.txt"));
  EXPECT_EQ("d", read_bytes(stage() / "c/d.txt"));
  EXPECT_FALSE(fs::exists(stage() / "a"));
}

TEST_F(ArchiveTest, NamesAreCodePage437UnlessMarkedUtf8) {
  Extraction run = extract({
      {.name = "\x81.txt", .data = "1"},
      {.name = "\xC3\xA9-legacy.txt", .data = "2"},
      {.name = "\xC3\xA9-utf8.txt", .data = "3", .flags = 1 << 11},
  });
  ASSERT_TRUE(run.status) << run.status.error();
  EXPECT_EQ("1", read_bytes(stage() / "\xC3\xBC.txt"));                         // ü
  EXPECT_EQ("2", read_bytes(stage() / "\xE2\x94\x9C\xE2\x8C\x90-legacy.txt"));  // ├⌐
  EXPECT_EQ("3", read_bytes(stage() / "\xC3\xA9-utf8.txt"));                    // é
}

TEST_F(ArchiveTest, EmptyArchiveWritesNothing) {
  Extraction run = extract({});
  ASSERT_TRUE(run.status);
  EXPECT_TRUE(fs::is_empty(stage()));
}

TEST_F(ArchiveTest, UnsafeNamesAreRefusedAndNothingLeavesTheDestination) {
  const std::string names[] = {
      "../evil.txt",
      "a/../../evil.txt",
      "..\\evil.txt",
      "/abs.txt",
      "\\abs.txt",
      "C:evil.txt",
      "C:\\evil.txt",
      "c:/evil.txt",
      "\\\\server\\share\\evil.txt",
      "//server/share/evil.txt",
      "\\\\?\\C:\\evil.txt",
      std::string("ok\0/../../evil.txt", 18),
      std::string("evil\0.txt", 9),
  };
  for (const auto& name : names) {
    Extraction run = extract({{.name = "first.txt", .data = "1"}, {.name = name, .data = "x"}});
    ASSERT_FALSE(run.status) << name;
    EXPECT_EQ(kArchiveUnsafePath, run.status.error()) << name;
    EXPECT_TRUE(run.outside.empty()) << name << ": " << run.outside.front();
    EXPECT_EQ("1", read_bytes(stage() / "first.txt"));  // earlier entries stay
  }
  EXPECT_FALSE(fs::exists("/abs.txt"));
  EXPECT_FALSE(fs::exists("/evil.txt"));
}

TEST_F(ArchiveTest, EntryFailuresTable) {
  const std::string big(1 << 20, 'B');
  struct Case {
    const char* label;
    std::vector<ZipEntrySpec> entries;
    const char* error;
  } cases[] = {
      {"bzip2 method", {{.name = "f", .data = "BZh9", .method = 12}}, kArchiveUnreadable},
      {"lzma method", {{.name = "f", .data = "x", .method = 14}}, kArchiveUnreadable},
      {"ppmd method", {{.name = "f", .data = "x", .method = 98}}, kArchiveUnreadable},
      {"encrypted", {{.name = "f", .data = "xxxxxxxxxxxx", .flags = 1}}, kArchiveUnreadable},
      {"crc mismatch", {{.name = "f", .data = "content", .crc = 1}}, kGameFilesNotInstalled},
      {"deflated beyond its recorded size",
       {{.name = "f", .data = big, .deflate = true, .recorded_size = 1}},
       kGameFilesNotInstalled},
      {"stored beyond its recorded size",
       {{.name = "f", .data = "0123456789", .recorded_size = 4}},
       kGameFilesNotInstalled},
      {"shorter than recorded",
       {{.name = "f", .data = "abc", .recorded_size = 10}},
       kGameFilesNotInstalled},
      {"file then folder of that name",
       {{.name = "a", .data = "1"}, {.name = "a/", .data = ""}},
       kGameFilesNotInstalled},
      {"folder then file of that name",
       {{.name = "a/", .data = ""}, {.name = "a", .data = "1"}},
       kGameFilesNotInstalled},
      {"file below a file",
       {{.name = "a", .data = "1"}, {.name = "a/b", .data = "2"}},
       kGameFilesNotInstalled},
  };
  for (const auto& c : cases) {
    Extraction run = extract(c.entries);
    ASSERT_FALSE(run.status) << c.label;
    EXPECT_EQ(c.error, run.status.error()) << c.label;
    EXPECT_TRUE(run.outside.empty()) << c.label;
  }
  // The capped copy stops at the recorded size instead of inflating everything.
  extract({{.name = "f", .data = big, .deflate = true, .recorded_size = 1}});
  EXPECT_LE(fs::file_size(stage() / "f"), 1u);
}

TEST_F(ArchiveTest, BudgetCountsRecordedSizesBeforeWriting) {
  std::vector<ZipEntrySpec> entries = {
      {.name = "folder/", .data = "", .recorded_size = 10},  // folder entries count too
      {.name = "first", .data = std::string(40, '1')},
      {.name = "second", .data = std::string(50, '2'), .deflate = true},
  };
  Extraction exact = extract(entries, 100);
  ASSERT_TRUE(exact.status) << exact.status.error();

  Extraction over = extract(entries, 99);
  ASSERT_FALSE(over.status);
  EXPECT_EQ(kArchiveOverBudget, over.status.error());
  EXPECT_TRUE(fs::exists(stage() / "first"));
  EXPECT_FALSE(fs::exists(stage() / "second"));
}

TEST_F(ArchiveTest, RecordedSizesThatOverflowAreTooLarge) {
  std::vector<ZipEntrySpec> entries = {
      {.name = "huge/", .data = "", .recorded_size = kUnlimited},
      {.name = "one", .data = "1"},
  };
  Extraction unlimited = extract(entries, kUnlimited);
  ASSERT_FALSE(unlimited.status);
  EXPECT_EQ(kArchiveTooLarge, unlimited.status.error());
  EXPECT_FALSE(fs::exists(stage() / "one"));

  Extraction smaller = extract(entries, kUnlimited - 1);
  ASSERT_FALSE(smaller.status);
  EXPECT_EQ(kArchiveOverBudget, smaller.status.error());
  EXPECT_FALSE(fs::exists(stage() / "huge"));
}

TEST_F(ArchiveTest, ArchiveLevelFailures) {
  Status missing = extract_archive(temp_ / "missing.zip", stage(), kUnlimited);
  ASSERT_FALSE(missing);
  EXPECT_EQ(kArchiveNotOpened, missing.error());

  for (const std::string& bytes : {std::string("not a zip file at all"), std::string()}) {
    testing::write_bytes(temp_ / "plain.zip", bytes);
    Status plain = extract_archive(temp_ / "plain.zip", stage(), kUnlimited);
    ASSERT_FALSE(plain);
    EXPECT_EQ(kArchiveNotZip, plain.error());
  }
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

TEST_F(ArchiveTest, LeavesNoDescriptorOpen) {
  std::size_t before = open_descriptors();
  ASSERT_TRUE(extract({{.name = "a", .data = "1"}}).status);
  EXPECT_FALSE(extract({{.name = "../a", .data = "1"}}).status);
  testing::write_bytes(temp_ / "plain.zip", "not a zip");
  EXPECT_FALSE(extract_archive(temp_ / "plain.zip", stage(), kUnlimited));
  EXPECT_EQ(before, open_descriptors());
}

TEST(ZipEntrySafeName, DepthNeverGoesBelowTheTop) {
  EXPECT_EQ("a/../b.txt", zip_entry_safe_name("a/../b.txt"));
  EXPECT_EQ("a\\b\\..\\..\\c", zip_entry_safe_name("a\\b\\..\\..\\c"));
  EXPECT_EQ("...", zip_entry_safe_name("..."));
  EXPECT_FALSE(zip_entry_safe_name("a/../../b"));
  EXPECT_FALSE(zip_entry_safe_name(".."));
}

}  // namespace
}  // namespace veldrin::filesystem
