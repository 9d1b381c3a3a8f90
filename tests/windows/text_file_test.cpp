// The launcher's own small files on Windows, written and read through the file door.

#include "filesystem/text_file.h"

#include <gtest/gtest.h>

#include "helpers.h"

namespace veldrin::filesystem {
namespace {

namespace fs = std::filesystem;
using windows_test::read_file;
using windows_test::TempFolder;

// Collects only the last names, in the iterator's order, which is enough for the one- and
// two-entry checks below.
std::vector<fs::path> names_in(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(WindowsTextFile, WriteReplacesTheFileAndLeavesNoTemporaryName) {
  TempFolder temp("text-file");
  fs::path folder = temp.path() / L"Donn\u00e9es";
  fs::create_directories(folder);
  fs::path record = folder / "record.json";

  EXPECT_TRUE(write_file(record, "first\n"));
  EXPECT_TRUE(write_file(record, "{\"second\":\"\xc3\xa9\"}\r\n"));
  EXPECT_EQ(read_file(record), "{\"second\":\"\xc3\xa9\"}\r\n");
  EXPECT_EQ(read_text_file(record), "{\"second\":\"\xc3\xa9\"}\r\n");
  // After two writes the folder holds only the record, so the replacing write left no temporary
  // name behind.
  EXPECT_EQ(names_in(folder), std::vector<fs::path>{"record.json"});

  // Writing fails when the folder is missing and when a folder already has the name. The folder
  // survives, and the count of two shows that neither failure left anything behind.
  EXPECT_FALSE(write_file(folder / "missing" / "record.json", "x"));
  fs::create_directories(folder / "taken");
  EXPECT_FALSE(write_file(folder / "taken", "x"));
  EXPECT_TRUE(fs::is_directory(folder / "taken"));
  EXPECT_EQ(names_in(folder).size(), 2u);
}

TEST(WindowsTextFile, ReadRefusesWhatIsNoTextFile) {
  TempFolder temp("text-read");
  // A lone Latin-1 byte is no valid UTF-8. A folder, a missing file and the NUL device are no text
  // files either.
  windows_test::write_file(temp.path() / "latin1", "caf\xe9");
  EXPECT_EQ(read_text_file(temp.path() / "latin1"), std::nullopt);
  EXPECT_EQ(read_text_file(temp.path()), std::nullopt);
  EXPECT_EQ(read_text_file(temp.path() / "missing"), std::nullopt);
  EXPECT_EQ(read_text_file("NUL"), std::nullopt);
}

}  // namespace
}  // namespace veldrin::filesystem
