/*
 * Tests the installation queries against a temporary data folder. get_game_installation reports
 * the install state, and validate_game_installation reports its health. The fixture writes a
 * record file and can build a game folder holding its executable. Each test then removes or
 * replaces one part and compares the compact JSON text of both results. A missing record is a
 * state; an unreadable or invalid one is an error.
 */
#include "installation/installation_queries.h"

#include <gtest/gtest.h>

#include "filesystem/temp_folder.h"

namespace veldrin::installation {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_bytes;

class QueriesTest : public ::testing::Test {
 protected:
  // Creates data_ if needed and writes the record there; the executable is stored relative to
  // install_path.
  void record(const std::string& install_path, const std::string& executable = "bin/veldrin") {
    fs::create_directories(data_);
    write_bytes(data_ / "game-installation.json",
                *serialize_installation_record({"1.2.3", install_path, executable}));
  }
  // A complete installation: the game folder with its executable, and a record pointing at it.
  void install() {
    fs::create_directories(game_ / "bin");
    write_bytes(game_ / "bin/veldrin", "#!/bin/sh\n");
    record(game_.string());
  }
  // Returns the compact JSON on success and "error: " plus the message on failure, so one string
  // comparison covers both outcomes.
  std::string info_text() {
    Result<GameInstallationInfo> info = get_game_installation(data_);
    return info ? to_compact_text(to_json(*info)) : "error: " + info.error();
  }
  std::string validation_text() {
    return to_compact_text(to_json(validate_game_installation(data_)));
  }

  // Declared before data_ and game_, because members are initialized in declaration order and both
  // paths are built from temp_.
  TempFolder temp_;
  fs::path data_ = temp_ / "data";
  fs::path game_ = temp_ / "game";
};

const std::string kRepairRequired =
    R"({"state":"REPAIR_REQUIRED","message":"The installation is incomplete, missing its executable, or uses an unsafe path. Repair will replace it from the verified release archive.","installedVersion":null})";
// Only a new install can help: a repair works on the recorded folder.
const std::string kFolderMissing =
    R"({"state":"FOLDER_MISSING","message":"The installation folder is missing. Choose a location to install Veldrin again.","installedVersion":null})";

// With no record file, the info result is NOT_INSTALLED with every field null rather than an
// error. Health is REPAIR_REQUIRED, the same text repair_required() gives.
TEST_F(QueriesTest, NoRecord) {
  EXPECT_EQ(
      R"({"state":"NOT_INSTALLED","installPath":null,"installedVersion":null,"executablePath":null,"requiredBytes":null,"availableBytes":null,"message":null})",
      info_text());
  EXPECT_EQ(kRepairRequired, validation_text());
  EXPECT_EQ(kRepairRequired, to_compact_text(to_json(repair_required())));
}

TEST_F(QueriesTest, ReadyAndHealthy) {
  install();
  Result<GameInstallationInfo> info = get_game_installation(data_);
  ASSERT_TRUE(info) << info.error();
  // Free space is measured on the real volume, so the expected text takes its number from the
  // result instead of a fixed value.
  ASSERT_TRUE(info->available_bytes);
  EXPECT_EQ(R"({"state":"READY","installPath":")" + game_.string() +
                R"(","installedVersion":"1.2.3","executablePath":")" +
                (game_ / "bin/veldrin").string() + R"(","requiredBytes":null,"availableBytes":)" +
                std::to_string(*info->available_bytes) + R"(,"message":null})",
            to_compact_text(to_json(*info)));
  EXPECT_EQ(
      R"({"state":"HEALTHY","message":"The saved installation path and game executable are available.","installedVersion":"1.2.3"})",
      validation_text());
}

// Every broken case keeps the recorded path and version, clears executable_path, still measures
// free space and gives the shared message. Health says FOLDER_MISSING only when the folder is gone
// or is a dangling link, and REPAIR_REQUIRED otherwise.
TEST_F(QueriesTest, BrokenStatesKeepTheRecordAndMeasureTheVolume) {
  // A file outside the game folder, the target of the escaping link and of the "../outside"
  // executable.
  write_bytes(temp_ / "outside", "x");
  struct Case {
    const char* label;
    std::function<void()> arrange;
    const std::string& health = kRepairRequired;
  } cases[] = {
      {"executable missing", [&] { fs::remove(game_ / "bin/veldrin"); }},
      {"folder missing", [&] { fs::remove_all(game_); }, kFolderMissing},
      {"install path is a file",
       [&] {
         fs::remove_all(game_);
         write_bytes(game_, "x");
       }},
      {"install path is a dangling link",
       [&] {
         fs::remove_all(game_);
         fs::create_symlink(temp_ / "nowhere", game_);
       },
       kFolderMissing},
      {"executable leads out",
       [&] {
         fs::remove(game_ / "bin/veldrin");
         fs::create_symlink(temp_ / "outside", game_ / "bin/veldrin");
       }},
      {"unsafe executable", [&] { record(game_.string(), "../outside"); }},
  };
  for (const auto& c : cases) {
    // Clears game_ first, since the previous case may have left a plain file or a symlink there.
    fs::remove_all(game_);
    install();
    c.arrange();
    Result<GameInstallationInfo> info = get_game_installation(data_);
    ASSERT_TRUE(info) << c.label;
    EXPECT_EQ("BROKEN", info->state) << c.label;
    EXPECT_EQ(game_.string(), info->install_path) << c.label;
    EXPECT_EQ("1.2.3", info->installed_version) << c.label;
    EXPECT_FALSE(info->executable_path) << c.label;
    EXPECT_TRUE(info->available_bytes) << c.label;
    EXPECT_EQ(kBrokenInstallationMessage, info->message) << c.label;
    EXPECT_EQ(c.health, validation_text()) << c.label;
  }
}

TEST_F(QueriesTest, EmptyOrRelativeInstallPathIsBroken) {
  // An empty or relative install path is BROKEN, not an error, and the path is reported back
  // unchanged.
  for (const char* install_path : {"", "relative/game"}) {
    record(install_path);
    Result<GameInstallationInfo> info = get_game_installation(data_);
    ASSERT_TRUE(info) << install_path;
    EXPECT_EQ("BROKEN", info->state) << install_path;
    EXPECT_EQ(install_path, info->install_path);
    EXPECT_EQ(kRepairRequired, validation_text()) << install_path;
  }
}

// Empty, whitespace-only and incomplete records give kStoredRecordInvalid; the last case's bytes
// give kStoredRecordUnreadable. In each case health still falls back to REPAIR_REQUIRED.
TEST_F(QueriesTest, UnreadableAndInvalidRecordsAreCommandErrors) {
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", kStoredRecordInvalid},
      {" \n", kStoredRecordInvalid},
      {R"({"version":"1"})", kStoredRecordInvalid},
      {"{\"version\":\"\xC3\x28\",\"installPath\":\"/g\",\"executable\":\"g\"}",
       kStoredRecordUnreadable},
  };
  fs::create_directories(data_);
  for (const auto& c : cases) {
    write_bytes(data_ / "game-installation.json", c.bytes);
    EXPECT_EQ(std::string("error: ") + c.error, info_text()) << c.bytes;
    EXPECT_EQ(kRepairRequired, validation_text()) << c.bytes;
  }
}

}  // namespace
}  // namespace veldrin::installation
