#include <gtest/gtest.h>

#include "download/activation.h"
#include "download/temporary_names.h"
#include "download_fixture.h"
#include "installation/installation_record.h"

namespace veldrin::download {
namespace {

class RepairRun : public DownloadTest {
 protected:
  // A launcher-managed installation of the old build, with its marker and record.
  void install_old_build() {
    fs::create_directories(game_folder / "bin");
    { std::ofstream(game_folder / "bin/game") << "old game"; }
    { std::ofstream(game_folder / "old-only.txt") << "old"; }
    ASSERT_TRUE(
        installation::save_installation_record(installation::DataFolder(*dependencies.data_folder),
                                               {"1.0.0", game_folder.string(), "bin/game"}));
  }

  void expect_old_build_in_place() {
    EXPECT_EQ(read_file(game_folder / "bin/game"), "old game");
    EXPECT_EQ(read_file(game_folder / "old-only.txt"), "old");
  }

  fs::path record_path() const { return *dependencies.data_folder / "game-installation.json"; }
};

TEST_F(RepairRun, SwapsInTheNewBuildAndDropsTheBackup) {
  install_old_build();
  publish(game_entries("v2"));
  ASSERT_TRUE(start_repair(app, manager, release, dependencies));

  Json last = final_report();
  EXPECT_EQ(last["state"], "READY") << last.dump();
  EXPECT_EQ(last["operation"], "REPAIR");
  EXPECT_EQ(app.reports().front()["message"], "Starting secure repair download…");
  EXPECT_EQ(names_in(game_folder),
            (std::vector<std::string>{".veldrin-installation", "bin", "data"}));
  EXPECT_EQ(read_file(game_folder / "bin/game"), "#!/bin/sh\necho v2\n");
  EXPECT_EQ(read_file(record_path()), R"({"version":"1.2.3","installPath":")" +
                                          fs::canonical(game_folder).string() +
                                          R"(","executable":"bin/game"})");
  EXPECT_FALSE(fs::exists(repair_backup_path(game_folder)));
  expect_no_leftovers();
}

TEST_F(RepairRun, FailedStepsLeaveThePreviousInstallationInPlace) {
  struct Case {
    const char* name;
    std::function<void()> arrange;            // before the start
    std::function<void(const Json&)> meddle;  // as each report goes out
    const char* error;
    bool staging_left;
  };
  const Case cases[] = {
      {"a backup is still present",
       [&] { fs::create_directories(repair_backup_path(game_folder)); }, nullptr,
       kBackupStillPresent, true},
      {"the record cannot be saved", nullptr,
       [&](const Json& report) {
         if (report["state"] == "INSTALLING") {
           fs::remove(record_path());
           fs::create_directories(record_path());
         }
       },
       installation::kRecordNotSaved, false},
      {"the archive is refused", nullptr, nullptr, "Archive contains an unsafe file path.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(root.path(), ignored);
    fs::create_directories(root.path());
    app.events.clear();
    install_old_build();
    if (std::string(c.name) == "the archive is refused") {
      publish({entry("bin/game", "x"), entry("../../escape", "x")});
    } else {
      publish(game_entries("v2"));
    }
    if (c.arrange) c.arrange();
    app.on_progress = c.meddle;
    ASSERT_TRUE(start_repair(app, manager, release, dependencies));
    Json last = final_report();
    app.on_progress = nullptr;
    EXPECT_EQ(last["state"], "FAILED");
    EXPECT_EQ(last["error"], c.error);
    expect_old_build_in_place();
    int staging = 0;
    for (const std::string& name : names_in(root.path())) {
      EXPECT_FALSE(name.starts_with(".veldrin-download-")) << name;
      if (name.starts_with(".veldrin-install-")) ++staging;
    }
    EXPECT_EQ(staging, c.staging_left ? 1 : 0);
  }
}

TEST(Activation, RepairSwapAndRestoreByThemselves) {
  TemporaryFolder root;
  const fs::path folder = root.path() / "Game";
  const fs::path staging = root.path() / "staging";
  const fs::path backup = repair_backup_path(folder);
  fs::create_directories(folder);
  { std::ofstream(folder / "old") << "old"; }

  // Nothing to restore: nothing changes.
  EXPECT_TRUE(restore_backup(folder));
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"old"});

  // The staged folder is missing: the old folder is moved back.
  Status missing = activate_repair(staging, folder);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kRepairNotActivated);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"old"});
  EXPECT_FALSE(fs::exists(backup));

  // A folder that cannot be moved aside is left alone.
  Status absent = activate_repair(staging, root.path() / "Nothing");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), kRepairNotPrepared);

  fs::create_directories(staging);
  { std::ofstream(staging / "new") << "new"; }
  ASSERT_TRUE(activate_repair(staging, folder));
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"new"});
  EXPECT_EQ(names_in(backup), std::vector<std::string>{"old"});

  ASSERT_TRUE(restore_backup(folder));
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"old"});
  EXPECT_FALSE(fs::exists(backup));
}

TEST(Activation, InstallFilesMovesTopLevelEntriesWithoutReplacing) {
  TemporaryFolder root;
  const fs::path folder = root.path() / "Game";
  const fs::path staging = root.path() / "staging";
  fs::create_directories(folder);
  fs::create_directories(staging / "bin");
  { std::ofstream(staging / "bin/game") << "game"; }
  EXPECT_TRUE(install_files(root.path() / "empty-but-missing", folder).has_value() == false);

  fs::create_directories(root.path() / "empty");
  EXPECT_TRUE(install_files(root.path() / "empty", folder));

  ASSERT_TRUE(install_files(staging, folder));
  EXPECT_EQ(read_file(folder / "bin/game"), "game");
  EXPECT_TRUE(fs::is_empty(staging));

  // An entry of that name in the folder already: refused, and the folder's own stays.
  { std::ofstream(staging / "bin") << "a file"; }
  Status conflict = install_files(staging, folder);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error(), "Game files could not be installed.");
  EXPECT_EQ(read_file(folder / "bin/game"), "game");
  EXPECT_EQ(read_file(staging / "bin"), "a file");
}

}  // namespace
}  // namespace veldrin::download
