#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "download/activation.h"
#include "download/temporary_names.h"
#include "download_fixture.h"
#include "installation/installation_record.h"
#include "support/rename_seam.h"

namespace veldrin::download {
namespace {

class RepairRun : public DownloadTest {
 protected:
  // A launcher-managed installation of the old build, with its marker and record.
  void install_old_build() {
    fs::create_directories(game_folder / "bin");
    { std::ofstream(game_folder / "bin/game") << "old game"; }
    { std::ofstream(game_folder / "old-only.txt") << "old"; }
    ASSERT_TRUE(installation::save_installation_record(
        dependencies.data_folder, {"1.0.0", game_folder.string(), "bin/game"}));
  }

  void expect_old_build_in_place() {
    EXPECT_EQ(read_file(game_folder / "bin/game"), "old game");
    EXPECT_EQ(read_file(game_folder / "old-only.txt"), "old");
  }

  fs::path record_path() const { return dependencies.data_folder / "game-installation.json"; }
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

// NFS, 9p and FUSE without rename2 refuse the no-replace flag itself.
TEST_F(RepairRun, InstallsAndRepairsWhereTheNoReplaceFlagIsRefused) {
  testing::NoReplaceFlagRefused refusing;
  publish(game_entries("v1"));
  ASSERT_TRUE(start_install(app, manager, game_folder.string(), release, dependencies));
  EXPECT_EQ(final_report()["state"], "READY");
  app.events.clear();
  publish(game_entries("v2"));
  ASSERT_TRUE(start_repair(app, manager, release, dependencies));
  EXPECT_EQ(final_report()["state"], "READY");
  EXPECT_EQ(read_file(game_folder / "bin/game"), "#!/bin/sh\necho v2\n");
  EXPECT_FALSE(fs::exists(repair_backup_path(game_folder)));
  expect_no_leftovers();
  EXPECT_GT(refusing.refused_calls(), 0);
}

// Makes folder the root of a tmpfs mount that only this process sees: a mount namespace of
// its own, inside a user namespace mapping the caller when it is not root. False when the
// system allows neither.
bool mount_private_tmpfs(const fs::path& folder) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // Private first, so the new mount never reaches the namespace this process came from.
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder.c_str(), "tmpfs", 0, nullptr) == 0;
}

// Runs in a child process: a repair of an installation whose folder is a mount point, so its
// temporary names would lie inside it. Exits 0 when the repair was refused up front.
[[noreturn]] void repair_a_mount_point(const fs::path& root) {
  auto give_up = [](const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::_Exit(1);
  };
  const fs::path game = root / "Game";
  const fs::path data = root / "data";
  fs::create_directories(game);
  if (!mount_private_tmpfs(game)) give_up("no private mount could be made");
  fs::create_directories(game / "bin");
  { std::ofstream(game / "bin/game") << "old game"; }
  if (!installation::save_installation_record(data, {"1.0.0", game.string(), "bin/game"})) {
    give_up("the installation could not be recorded");
  }
  const std::vector<std::string> in_root = names_in(root);
  const std::vector<std::string> in_game = names_in(game);

  testing::FakeApp app;
  auto manager = host::managed_state<DownloadManager>(app);
  DownloadDependencies dependencies = *default_download_dependencies();
  dependencies.data_folder = data;
  const installation::RemoteGameVersion release{"1.2.3", "https://127.0.0.1:1/game.zip", 1,
                                                std::string(64, 'a'), "bin/game"};
  Status started = start_repair(app, manager, release, dependencies);
  if (started) give_up("the repair was admitted");
  if (started.error() != installation::kRepairUnavailable) give_up(started.error().c_str());
  if (!app.recorded_events().empty()) give_up("an event was sent");
  if (names_in(root) != in_root || names_in(game) != in_game) give_up("something was created");
  std::_Exit(0);
}

// Such a repair could never succeed, and would fail only after the whole download and
// extraction, leaving the extracted copy inside the game folder.
TEST(RepairRefusal, AGameFolderWhoseTemporaryNamesLieInsideIt) {
  TemporaryFolder root;
  EXPECT_EXIT(repair_a_mount_point(root.path()), ::testing::ExitedWithCode(0), "");
}

TEST(Activation, RepairSwapAndRestoreByThemselves) {
  // Also where the file system refuses the no-replace flag.
  testing::for_both_rename_behaviours([](const testing::NoReplaceFlagRefused*) {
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
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{".veldrin-move-in-progress", "new"}));
    EXPECT_EQ(names_in(backup), std::vector<std::string>{"old"});

    ASSERT_TRUE(restore_backup(folder));
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"old"});
    EXPECT_FALSE(fs::exists(backup));
  });
}

TEST(Activation, InstallFilesMovesTopLevelEntriesWithoutReplacing) {
  // Also where the file system refuses the no-replace flag.
  testing::for_both_rename_behaviours([](const testing::NoReplaceFlagRefused*) {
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
  });
}

}  // namespace
}  // namespace veldrin::download
