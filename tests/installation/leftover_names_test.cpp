#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "filesystem/temp_folder.h"
#include "installation/move_marker.h"
#include "installation/run_leftovers.h"
#include "platform/file.h"

namespace veldrin::installation {
namespace {

// Only names the launcher makes are read as its own: anything else beside the game folder is
// never removed.
TEST(TemporaryName, ReadsOnlyTheLaunchersOwnForms) {
  struct Row {
    const char* name;
    std::optional<TemporaryKind> kind;
    std::uint32_t pid;
  };
  const Row rows[] = {
      {".veldrin-download-4242-1765000000000000000.part", TemporaryKind::kDownloadFile, 4242},
      {".veldrin-install-4242-0", TemporaryKind::kStagingFolder, 4242},
      {".veldrin-repair-backup-4294967295", TemporaryKind::kRepairBackup, 4294967295u},
      {".veldrin-repair-backup-4242-1765000000000000000", TemporaryKind::kRepairBackup, 4242},
      {".veldrin-repair-backup-4242-", std::nullopt, 0},
      {".veldrin-install-4242-18446744073709551616", std::nullopt, 0},  // past 64 bits
      {".veldrin-repair-backup-4294967296", std::nullopt, 0},           // past 32 bits
      {".veldrin-repair-backup-04242", std::nullopt, 0},  // not as the launcher writes it
      {".veldrin-repair-backup-", std::nullopt, 0},
      {".veldrin-repair-backup-42x", std::nullopt, 0},
      {".veldrin-install-4242", std::nullopt, 0},  // no time part
      {".veldrin-install-4242-", std::nullopt, 0},
      {".veldrin-install--1", std::nullopt, 0},
      {".veldrin-install-4242-1-2", std::nullopt, 0},
      {".veldrin-install-+42-1", std::nullopt, 0},
      {".veldrin-download-4242-1", std::nullopt, 0},  // no suffix
      {".veldrin-download-4242-1.part.part", std::nullopt, 0},
      {".veldrin-download-.part", std::nullopt, 0},
      {".veldrin-installation", std::nullopt, 0},
      {".veldrin-move-in-progress", std::nullopt, 0},
      {"Game", std::nullopt, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<TemporaryName> read = read_temporary_name(row.name);
    ASSERT_EQ(read.has_value(), row.kind.has_value());
    if (!read) continue;
    EXPECT_EQ(read->kind, *row.kind);
    EXPECT_EQ(read->pid, row.pid);
  }
}

TEST(MoveMarker, ReadsBackWhatItWritesAndRefusesAnythingElse) {
  using namespace std::string_literals;
  const MoveMarker written{4242, 17, {"bin", "data", "name with\nline feed", ".hidden"}};
  const std::string bytes = format_move_marker(written);
  EXPECT_EQ(bytes.substr(0, 24), "VELDRIN-MOVE-V2\n4242-17\n");
  std::optional<MoveMarker> read = parse_move_marker(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pid, 4242u);
  EXPECT_EQ(read->nanos, 17u);
  EXPECT_EQ(read->names, written.names);
  EXPECT_TRUE(parse_move_marker("VELDRIN-MOVE-V2\n7-0\n"));  // an empty staging folder
  // As earlier builds wrote it: no time, so no lock file can have covered it.
  read = parse_move_marker("VELDRIN-MOVE-V1\n4242\nbin\0"s);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pid, 4242u);
  EXPECT_EQ(read->nanos, 0u);
  EXPECT_EQ(read->names, std::vector<std::string>{"bin"});

  const std::string refused[] = {
      "",
      "VELDRIN-MOVE-V1\n",
      "VELDRIN-MOVE-V1\n4242",            // no end of the pid line
      "VELDRIN-MOVE-V3\n4242-1\nbin\0"s,  // another format
      "VELDRIN-MOVE-V2\n4242\nbin\0"s,    // no time
      "VELDRIN-MOVE-V2\n4242-\nbin\0"s,
      "VELDRIN-MOVE-V2\n4242-18446744073709551616\nbin\0"s,
      "VELDRIN-MOVE-V2\n4242-1-2\nbin\0"s,
      "VELDRIN-MOVE-V1\r\n4242\nbin\0"s,      //
      "VELDRIN-MOVE-V1\n04242\nbin\0"s,       // leading zero
      "VELDRIN-MOVE-V1\n4294967296\nbin\0"s,  // past 32 bits
      "VELDRIN-MOVE-V1\n-1\nbin\0"s,
      "VELDRIN-MOVE-V1\n4242\nbin"s,  // a name without its end
      "VELDRIN-MOVE-V1\n4242\n\0"s,   // an empty name
      "VELDRIN-MOVE-V1\n4242\n.\0"s,
      "VELDRIN-MOVE-V1\n4242\n..\0"s,
      "VELDRIN-MOVE-V1\n4242\n../outside\0"s,
      "VELDRIN-MOVE-V1\n4242\nbin/game\0"s,
      "VELDRIN-MOVE-V1\n4242\n.veldrin-move-in-progress\0"s,
      // larger than any marker that is written
      "VELDRIN-MOVE-V1\n4242\n" + std::string(kMaxMoveMarkerBytes, 'a') + "\0"s,
  };
  for (const std::string& bytes : refused) {
    SCOPED_TRACE(bytes.substr(0, 40));
    EXPECT_FALSE(parse_move_marker(bytes));
  }
}

// A release with very many top-level names: its marker is read back, or, past what is read
// back, never written (the move is then refused before its first entry).
TEST(MoveMarker, WhatIsWrittenIsReadBack) {
  testing::TempFolder temp;
  std::optional<platform::FileDescriptor> folder = platform::open_folder(temp.path());
  ASSERT_TRUE(folder);
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t length;
    bool written;
  };
  const Case cases[] = {
      {"100,000 short names, over a megabyte", 100000, 11, true},
      {"more of the longest names than are read back", 66000, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.count; ++i) {
      std::string name = std::to_string(i);
      names.push_back(std::string(c.length - name.size(), 'n') + name);
    }
    EXPECT_EQ(write_move_marker(folder->get(), names), c.written);
    std::optional<MoveMarker> read = read_move_marker(folder->get());
    ASSERT_EQ(read.has_value(), c.written);
    if (read) {
      EXPECT_EQ(read->names, names);
    }
    std::filesystem::remove(temp.path() / kMoveMarkerFileName);
  }
}

}  // namespace
}  // namespace veldrin::installation
