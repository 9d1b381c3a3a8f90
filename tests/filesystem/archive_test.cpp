/*
 * Tests extract_archive end to end: each case builds a ZIP in memory with the test zip writer,
 * writes it beside an empty staging folder inside a temporary folder, extracts it, then checks
 * both what landed in staging and that nothing appeared anywhere else in the temporary folder. The
 * cases cover name decoding and lexical resolution, refused unsafe names, the sentence reported
 * for the first failing entry (also under threads and both inflate paths), links swapped in for
 * folders through check_point_hook, the byte budget, archive-level failures, flushing and
 * descriptor leaks. zip_entry_safe_name is checked on its own at the end.
 */
#include "filesystem/archive.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "filesystem/check_point.h"
#include "filesystem/digest.h"
#include "filesystem/temp_folder.h"
#include "support/zip_writer.h"

namespace veldrin::filesystem {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::ZipEntry;

// The budget that never refuses; the overflow tests also use it as a recorded size, so adding any
// further byte goes past 64 bits.
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// One extraction of a built archive into root/stage, and everything that appeared beside
// the archive and the staging folder (which must stay empty).
struct Extraction {
  // Its error() is one of the sentence constants the tests compare against.
  Status status;
  // Filled by the walk in extract_bytes; empty means the extraction wrote nothing outside staging.
  std::vector<std::string> outside;
};

// Each test gets its own TempFolder, so files left by other tests never show up in outside.
class ArchiveTest : public ::testing::Test {
 protected:
  fs::path stage() const { return temp_ / "stage"; }

  // Unlimited budget and default options unless a test passes its own.
  Extraction extract(const std::vector<ZipEntry>& entries, std::uint64_t budget = kUnlimited,
                     const ExtractionOptions& options = {}) {
    return extract_bytes(testing::build_zip(entries), budget, options);
  }

  // Takes raw bytes so a test can build one archive once and extract it under several option sets.
  Extraction extract_bytes(const std::string& zip, std::uint64_t budget,
                           const ExtractionOptions& options) {
    // Staging is emptied and remade on every call, so a test that extracts in a loop sees only the
    // current run's files and a failing run cannot pass on files from an earlier one.
    fs::remove_all(stage());
    fs::create_directory(stage());
    testing::write_bytes(temp_ / "archive.zip", zip);
    // outside starts empty; the walk below fills it.
    Extraction result{extract_archive(temp_ / "archive.zip", stage(), budget, options), {}};
    for (auto it = fs::recursive_directory_iterator(temp_.path());
         it != fs::recursive_directory_iterator(); ++it) {
      // Staging itself is neither recorded nor entered; disable_recursion_pending skips only its
      // contents and the walk goes on with its siblings.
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

// Backslash separators, a trailing backslash for a folder, and "." and ".." components all resolve
// lexically below staging, and a repeated name overwrites the earlier file. The last check shows
// "a/../b.txt" never made a folder a on the way.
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

// Without flag bit 11 the name bytes are read as code page 437 and written as UTF-8, so the same
// bytes give a different file name depending on that flag.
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

// An archive with no entries succeeds and leaves staging empty.
TEST_F(ArchiveTest, EmptyArchiveWritesNothing) {
  Extraction run = extract({});
  ASSERT_TRUE(run.status);
  EXPECT_TRUE(fs::is_empty(stage()));
}

// Each name comes after a valid entry: extraction stops with kArchiveUnsafePath yet keeps
// first.txt. The list covers parent climbs, absolute and drive-letter forms, UNC and device
// prefixes, and names with a NUL byte whose part before the NUL looks harmless.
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
    // Gtest builds the streamed message only when the expectation fails, so front() is reached
    // only when outside holds something.
    EXPECT_TRUE(run.outside.empty()) << name << ": " << run.outside.front();
    EXPECT_EQ("1", read_bytes(stage() / "first.txt"));  // earlier entries stay
  }
  // outside covers only the temporary folder, so absolute names are also checked against the real
  // root.
  EXPECT_FALSE(fs::exists("/abs.txt"));
  EXPECT_FALSE(fs::exists("/evil.txt"));
}

// Text that deflates to about half, different for each seed.
std::string text(std::size_t length, unsigned seed) {
  // The fixed seed makes the data the same on every run; 16 letters carry about 4 bits per 8-bit
  // byte, hence about half after deflate.
  std::mt19937 random(seed);
  std::string out;
  out.reserve(length);
  while (out.size() < length) out += static_cast<char>('a' + random() % 16);
  return out;
}

// Random bytes barely shrink under deflate, so the deflated entry stays about as large as the
// data.
std::string random_bytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(length, '\0');
  for (char& byte : out) byte = static_cast<char>(random());
  return out;
}

// label names the case in failure messages; error is the sentence expected from extraction.
struct HostileCase {
  const char* label;
  std::vector<ZipEntry> entries;
  const char* error;
};

// Archives whose entries fail, each with the sentence of its first failing entry.
std::vector<HostileCase> hostile_cases() {
  // One megabyte of a single byte deflates to very little, so the entry recorded as one byte
  // inflates far past its record.
  const std::string big(1 << 20, 'B');
  // Unsupported methods and encryption give kArchiveUnreadable; content disagreeing with its CRC
  // or recorded size, and a file clashing with a folder of the same name, give
  // kGameFilesNotInstalled; recorded sizes summing past 64 bits give kArchiveTooLarge.
  return {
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
      {"far shorter than recorded",
       {{.name = "f", .data = "abc", .deflate = true, .recorded_size = std::uint64_t{1} << 40}},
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
      {"crc mismatch in a long entry",
       {{.name = "f", .data = text(2 << 20, 1), .deflate = true, .crc = 1}},
       kGameFilesNotInstalled},
      {"unsafe name", {{.name = "../evil.txt", .data = "x"}}, kArchiveUnsafePath},
      {"sizes past 64 bits",
       {{.name = "huge/", .data = "", .recorded_size = kUnlimited}, {.name = "one", .data = "1"}},
       kArchiveTooLarge},
  };
}

TEST_F(ArchiveTest, EntryFailuresTable) {
  // The same entry as the deflated-beyond-record case, built again for the check after the loop.
  const std::string big(1 << 20, 'B');
  const std::vector<HostileCase> cases = hostile_cases();
  for (const auto& c : cases) {
    Extraction run = extract(c.entries);
    ASSERT_FALSE(run.status) << c.label;
    EXPECT_EQ(c.error, run.status.error()) << c.label;
    EXPECT_TRUE(run.outside.empty()) << c.label;
  }
  // The capped copy stops at the recorded size instead of inflating everything.
  extract({{.name = "f", .data = big, .deflate = true, .recorded_size = 1}});
  // At most the single recorded byte reached disk, although the entry inflates to one megabyte.
  EXPECT_LE(fs::file_size(stage() / "f"), 1u);
}

// The threads finish in any order, yet the outcome is the first failing entry's in the
// archive's order: good entries ahead keep the threads busy, and an entry failing its checks
// right after must not win over an earlier one whose content fails.
TEST_F(ArchiveTest, ParallelExtractionFailsAsTheOneByOneDoes) {
  // Sixteen deflated 64 KiB entries ahead of the failing ones keep worker threads busy, so the
  // hostile entry and the later failure can finish in either order.
  std::vector<ZipEntry> ahead;
  for (int i = 0; i < 16; ++i) {
    ahead.push_back({.name = "pad/" + std::to_string(i), .data = text(65536, i), .deflate = true});
  }
  // This name fails its check with kArchiveUnsafePath; every case expects its own sentence, so a
  // result taken from this later entry would show the archive order was not kept.
  const ZipEntry later_failure = {.name = "..\\late.txt", .data = "x"};
  for (const HostileCase& c : hostile_cases()) {
    std::vector<ZipEntry> entries = ahead;
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    entries.push_back(later_failure);
    // Built once and reused for all four option runs.
    const std::string zip = testing::build_zip(entries);
    for (unsigned threads : {0u, 4u}) {
      // The 4096 limit sends the 64 KiB pads and the one-megabyte entries down the streamed path,
      // while the default limit may take the whole-buffer one.
      for (std::size_t limit : {kWholeBufferLimit, std::size_t{4096}}) {
        Extraction run =
            extract_bytes(zip, kUnlimited, {.threads = threads, .whole_buffer_limit = limit});
        ASSERT_FALSE(run.status) << c.label;
        EXPECT_EQ(c.error, run.status.error())
            << c.label << ", " << threads << " threads, limit " << limit;
        EXPECT_TRUE(run.outside.empty()) << c.label;
      }
    }
  }
}

// Sizes around the whole-buffer limit take both inflate paths (and the streamed one over
// several steps); each gives the bytes back exactly and refuses a size or CRC that lies.
TEST_F(ArchiveTest, BothInflatePathsCheckSizesAndCrc) {
  // A small limit lets sizes one below, at and one above it be tested cheaply, and makes
  // 600000-byte entries stream over many steps.
  constexpr std::size_t kLimit = 4096;
  const ExtractionOptions options{.whole_buffer_limit = kLimit};
  // Sizes one below, at and one above the limit, a random entry at the limit whose deflated form
  // stays near its size, and large entries of both kinds.
  struct Shape {
    std::size_t size;
    bool compressible;
  } shapes[] = {{kLimit - 1, true}, {kLimit, true}, {kLimit + 1, true},
                {kLimit, false},    {600000, true}, {600000, false}};
  for (const Shape& shape : shapes) {
    // Seed 7 for every shape keeps the data, and so any failure, the same from run to run.
    const std::string data = shape.compressible ? text(shape.size, 7) : random_bytes(shape.size, 7);
    for (bool deflate : {false, true}) {
      const std::string label = std::to_string(shape.size) +
                                (shape.compressible ? " text" : " random") +
                                (deflate ? ", deflated" : ", stored");
      const ZipEntry exact = {.name = "f", .data = data, .deflate = deflate};
      Extraction good = extract({exact}, kUnlimited, options);
      ASSERT_TRUE(good.status) << label << ": " << good.status.error();
      EXPECT_EQ(data, read_bytes(stage() / "f")) << label;

      // For size 4096, longer records 4095 so the data runs one byte past its record, shorter
      // records 4097 so the data ends one byte early, and wrong_crc records CRC 1.
      ZipEntry longer = exact, shorter = exact, wrong_crc = exact;
      longer.recorded_size = shape.size - 1;
      shorter.recorded_size = shape.size + 1;
      wrong_crc.crc = 1;
      for (const ZipEntry& lying : {longer, shorter, wrong_crc}) {
        Extraction bad = extract({lying}, kUnlimited, options);
        ASSERT_FALSE(bad.status) << label;
        EXPECT_EQ(kGameFilesNotInstalled, bad.status.error()) << label;
      }
      // Repeated to inspect the file left behind: staying below the real size shows writing
      // stopped at the recorded size rather than after it.
      extract({longer}, kUnlimited, options);
      EXPECT_LT(fs::file_size(stage() / "f"), shape.size) << label;  // never past the record
    }
  }
}

// Where the hook below puts a link to outside/ in place of a folder of staging.
fs::path link_place, link_target;

// A link in place of a folder below staging, there before the folder's entry or swapped in
// right after that entry made the folder, is refused instead of followed.
TEST_F(ArchiveTest, LinksSwappedInForFoldersAreRefused) {
  // The link target lies inside the temporary folder, so anything written through the link would
  // show up as it not being empty.
  link_target = temp_ / "outside";
  fs::create_directory(link_target);
  struct Case {
    const char* label;
    std::vector<ZipEntry> entries;
    std::string swapped_after;  // the folder entry after which the link goes in
    std::string link;           // where it goes, below staging
  } cases[] = {
      {"after its entry made it",
       {{.name = "data/", .data = ""}, {.name = "data/x.txt", .data = "x"}},
       "data",
       "data"},
      {"before its entry",
       {{.name = "first/", .data = ""}, {.name = "data/", .data = ""}},
       "first",
       "data"},
      {"before a file's parent",
       {{.name = "first/", .data = ""}, {.name = "data/x.txt", .data = "x"}},
       "first",
       "data"},
      {"deeper down",
       {{.name = "a/b/", .data = ""}, {.name = "a/b/c/x.txt", .data = "x"}},
       "a/b",
       "a/b"},
  };
  for (const Case& c : cases) {
    // The hook is a lambda without captures, so it can read only variables of static storage;
    // hence this static here and the two namespace-level paths.
    static fs::path swapped_after;
    swapped_after = stage() / c.swapped_after;
    link_place = stage() / c.link;
    // On the kFolderExtracted point for the named folder, the hook removes whatever sits at
    // link_place (an empty folder, or nothing yet) and puts a symlink to outside in its place.
    check_point_hook = [](CheckPoint point, const fs::path& folder) {
      if (point != CheckPoint::kFolderExtracted || folder != swapped_after) return;
      fs::remove(link_place);
      fs::create_directory_symlink(link_target, link_place);
    };
    Extraction run = extract(c.entries);
    // Cleared before any assertion, because a failing ASSERT returns from the test and would leave
    // the hook set for later extractions.
    check_point_hook = nullptr;
    ASSERT_FALSE(run.status) << c.label;
    EXPECT_EQ(kGameFilesNotInstalled, run.status.error()) << c.label;
    // Confirms the hook ran, so the failure comes from refusing the link rather than from no swap
    // happening.
    EXPECT_TRUE(fs::is_symlink(link_place)) << c.label;  // the swap did happen
    EXPECT_TRUE(fs::is_empty(link_target)) << c.label;
  }
}

// Recorded sizes add up to 10 + 40 + 50 = 100 and are checked before each entry is written: a
// budget of 100 passes; with 99, first brings the sum to 50 and is written, then second would make
// 100 and is refused before it is written.
TEST_F(ArchiveTest, BudgetCountsRecordedSizesBeforeWriting) {
  std::vector<ZipEntry> entries = {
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

// With an unlimited budget, huge alone fits, but adding one's byte wraps past 64 bits, so
// kArchiveTooLarge is reported before one is written. With one byte less of budget, huge alone
// already exceeds it, so kArchiveOverBudget comes before the folder is made.
TEST_F(ArchiveTest, RecordedSizesThatOverflowAreTooLarge) {
  std::vector<ZipEntry> entries = {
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

// A missing file gives kArchiveNotOpened; text and an empty file both open but give
// kArchiveNotZip.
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

// flush_extracted accepts the real staging folder and refuses a missing path, a symlink to a
// folder and a plain file, each with kGameFilesNotInstalled.
TEST_F(ArchiveTest, FlushRefusesWhatIsNotTheStagingFolder) {
  ASSERT_TRUE(extract({{.name = "a", .data = "1"}}).status);
  EXPECT_TRUE(flush_extracted(stage()));

  fs::create_directories(temp_ / "elsewhere");
  fs::create_directory_symlink(temp_ / "elsewhere", temp_ / "linked");
  testing::write_bytes(temp_ / "plain", "x");
  for (const fs::path& refused : {temp_ / "missing", temp_ / "linked", temp_ / "plain"}) {
    Status flushed = flush_extracted(refused);
    ASSERT_FALSE(flushed) << refused;
    EXPECT_EQ(kGameFilesNotInstalled, flushed.error());
  }
}

// Counts entries of /proc/self/fd; the iterator's own descriptor is counted in every call, so it
// cancels out in a before and after comparison.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

// A success, an unsafe-name failure and a not-a-ZIP failure each run, then the count must be back
// to where it started.
TEST_F(ArchiveTest, LeavesNoDescriptorOpen) {
  std::size_t before = open_descriptors();
  ASSERT_TRUE(extract({{.name = "a", .data = "1"}}).status);
  EXPECT_FALSE(extract({{.name = "../a", .data = "1"}}).status);
  testing::write_bytes(temp_ / "plain.zip", "not a zip");
  EXPECT_FALSE(extract_archive(temp_ / "plain.zip", stage(), kUnlimited));
  EXPECT_EQ(before, open_descriptors());
}

// Safe names come back unchanged. For "a\b\..\..\c" the depth goes 1, 2, 1, 0, then 1, never below
// zero; "a/../../b" would reach -1 and is refused; "..." is an ordinary name.
TEST(ZipEntrySafeName, DepthNeverGoesBelowTheTop) {
  EXPECT_EQ("a/../b.txt", zip_entry_safe_name("a/../b.txt"));
  EXPECT_EQ("a\\b\\..\\..\\c", zip_entry_safe_name("a\\b\\..\\..\\c"));
  EXPECT_EQ("...", zip_entry_safe_name("..."));
  EXPECT_FALSE(zip_entry_safe_name("a/../../b"));
  EXPECT_FALSE(zip_entry_safe_name(".."));
}

}  // namespace
}  // namespace veldrin::filesystem
