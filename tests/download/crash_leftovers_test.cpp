// What a launcher killed in the middle of a run leaves behind, and how the next launcher puts
// it right. The crashes are real: a child process is killed at a chosen rename.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "download/activation.h"
#include "download/temporary_names.h"
#include "download_fixture.h"
#include "filesystem/install_folder.h"
#include "installation/installation_queries.h"
#include "installation/installation_record.h"
#include "installation/move_marker.h"
#include "installation/run_lock.h"
#include "support/rename_seam.h"

namespace veldrin::download {
namespace {

// A process that runs body and is killed at the first rename whose destination starts with
// kill_at; waits for it and gives its pid, which then names no running process.
pid_t run_killed_at_rename(const char* kill_at, const std::function<void()>& body) {
  static const char* prefix = nullptr;
  prefix = kill_at;
  pid_t child = fork();
  if (child == 0) {
    testing::after_rename_hook = [](const char* to) {
      const char* name = std::strrchr(to, '/');
      name = name ? name + 1 : to;
      if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) raise(SIGKILL);
    };
    body();
    _exit(3);  // not killed: the rename never came
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  return child;
}

// A pid that no running process has: a child that has ended and been reaped.
pid_t ended_pid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A launcher that keeps running, holding its lock file in folder, until the object goes
// away; start is the start its lock file carries.
struct RunningLauncher {
  pid_t pid = -1;
  std::uint64_t start = 0;
  explicit RunningLauncher(const fs::path& folder) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
      const std::uint64_t started =
          installation::hold_run_lock(folder) ? installation::process_start_nanos() : 0;
      (void)!::write(ready[1], &started, sizeof started);
      pause();
      _exit(0);
    }
    close(ready[1]);
    EXPECT_EQ(::read(ready[0], &start, sizeof start), static_cast<ssize_t>(sizeof start));
    close(ready[0]);
    EXPECT_NE(start, 0u);
  }
  ~RunningLauncher() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

std::string id(pid_t pid) { return std::to_string(pid); }
std::string id(pid_t pid, std::uint64_t nanos) { return id(pid) + "-" + std::to_string(nanos); }

// The one name in folder that starts with prefix.
fs::path named_like(const fs::path& folder, const std::string& prefix) {
  fs::path found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) {
      EXPECT_TRUE(found.empty()) << entry.path();
      found = entry.path();
    }
  }
  EXPECT_FALSE(found.empty()) << prefix;
  return found;
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class CrashLeftovers : public DownloadTest {
 protected:
  // A launcher-managed installation of the old build, with its marker and record.
  void install_old_build() {
    write(game_folder / "bin/game", "old game");
    write(game_folder / "old-only.txt", "old");
    ASSERT_TRUE(installation::save_installation_record(
        dependencies.data_folder, {"1.0.0", game_folder.string(), "bin/game"}));
  }

  // Staged files of the new build, as a launcher of that pid extracts them.
  fs::path stage_new_build(pid_t pid) {
    fs::path staging = root.path() / (".veldrin-install-" + id(pid) + "-1");
    write(staging / "bin/game", "new game");
    write(staging / "data/readme.txt", "new");
    return staging;
  }

  Json run(const std::function<Status()>& start) {
    app.events.clear();
    Status started = start();
    // A refused start reads like a report, so a check of the state fails instead of throwing.
    if (!started) return Json{{"state", "REFUSED"}, {"error", started.error()}};
    return final_report();
  }
  static Json refused(const char* error) { return Json{{"state", "REFUSED"}, {"error", error}}; }
  Json install() {
    return run(
        [&] { return start_install(app, manager, game_folder.string(), release, dependencies); });
  }
  Json repair() {
    return run([&] { return start_repair(app, manager, release, dependencies); });
  }
};

TEST_F(CrashLeftovers, ARepairKilledDuringItsSwapIsPutBackAtTheNextQuery) {
  const std::vector<std::function<void()>> queries = {
      [&] {
        Result<installation::GameInstallationInfo> info =
            installation::get_game_installation(dependencies.data_folder);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->state, "READY");
      },
      [&] {
        EXPECT_EQ(installation::validate_game_installation(dependencies.data_folder).state,
                  "HEALTHY");
      },
      [&] {
        publish(game_entries("v2"));
        EXPECT_EQ(repair()["state"], "READY");
      },
  };
  // Between the two renames the game folder is gone; after the swap, before the record, it
  // holds the new files that nothing records.
  for (const char* kill_at : {".veldrin-repair-backup-", "Game"}) {
    for (std::size_t i = 0; i < queries.size(); ++i) {
      SCOPED_TRACE(std::string("killed at the rename to ") + kill_at + ", query " +
                   std::to_string(i));
      fs::remove_all(root.path());
      fs::create_directories(root.path());
      install_old_build();
      pid_t crashed = run_killed_at_rename(
          kill_at, [&] { (void)activate_repair(stage_new_build(getpid()), game_folder); });
      const fs::path backup =
          named_like(root.path(), ".veldrin-repair-backup-" + id(crashed) + "-");
      ASSERT_EQ(read_file(game_folder / "bin/game"), kill_at[0] == '.' ? "" : "new game");
      ASSERT_TRUE(fs::exists(backup / "old-only.txt"));

      queries[i]();
      EXPECT_FALSE(fs::exists(backup));
      if (i < 2) {
        EXPECT_EQ(names_in(game_folder),
                  (std::vector<std::string>{".veldrin-installation", "bin", "old-only.txt"}));
        EXPECT_EQ(read_file(game_folder / "bin/game"), "old game");
        EXPECT_EQ(read_file(game_folder / ".veldrin-installation"), "VELDRIN-INSTALLATION-V1\n");
      } else {
        EXPECT_EQ(read_file(game_folder / "bin/game"), "#!/bin/sh\necho v2\n");
        expect_no_leftovers();
      }
    }
  }
}

TEST_F(CrashLeftovers, ABackupIsLeftWhileItsLauncherRunsOrWhenItIsNoInstallation) {
  install_old_build();
  RunningLauncher running(root.path());
  const pid_t ended = ended_pid();
  const fs::path outside = root.path() / "outside";
  write(outside / ".veldrin-installation", "VELDRIN-INSTALLATION-V1\n");
  struct Case {
    const char* name;
    std::function<fs::path()> arrange;  // makes the backup in place of the game folder
  };
  const Case cases[] = {
      {"this launcher's own, its repair still under way",
       [&] {
         EXPECT_TRUE(installation::hold_run_lock(root.path()));
         fs::rename(game_folder, repair_backup_path(game_folder));
         return repair_backup_path(game_folder);
       }},
      {"another running launcher's",
       [&] {
         fs::path backup =
             root.path() / (".veldrin-repair-backup-" + id(running.pid, running.start));
         fs::rename(game_folder, backup);
         return backup;
       }},
      {"a folder without the ownership marker",
       [&] {
         fs::path backup = root.path() / (".veldrin-repair-backup-" + id(ended));
         fs::remove(game_folder / ".veldrin-installation");
         fs::rename(game_folder, backup);
         return backup;
       }},
      {"a link to a marked folder",
       [&] {
         fs::path backup = root.path() / (".veldrin-repair-backup-" + id(ended));
         fs::remove_all(game_folder);
         fs::create_directory_symlink(outside, backup);
         return backup;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game_folder);
    install_old_build();
    const fs::path backup = c.arrange();
    EXPECT_EQ(installation::get_game_installation(dependencies.data_folder)->state, "BROKEN");
    EXPECT_FALSE(fs::exists(fs::symlink_status(game_folder)));
    EXPECT_TRUE(fs::exists(fs::symlink_status(backup)));
    fs::remove_all(backup);
  }
  EXPECT_TRUE(fs::exists(outside / ".veldrin-installation"));
}

TEST_F(CrashLeftovers, EndedLaunchersNamesAreRemovedBeforeTheNextInstallAndRepair) {
  RunningLauncher running(root.path());
  const pid_t ended = ended_pid();
  const fs::path outside = root.path() / "outside";
  write(outside / "keep.txt", "keep");
  auto leave = [&](const std::string& name, bool folder) {
    if (folder) {
      write(root.path() / name / "bin/game", "staged");
    } else {
      write(root.path() / name, std::string(100000, 'p'));
    }
  };
  // Removed: the partial archive and the staging folder of an ended launcher, and those that
  // a process of a running launcher's id made before that launcher started, this one's
  // included (a process id comes back).
  const std::vector<std::string> removed = {
      ".veldrin-download-" + id(ended) + "-123.part", ".veldrin-install-" + id(ended) + "-456",
      ".veldrin-download-" + id(getpid()) + "-1.part",
      ".veldrin-install-" + id(running.pid, running.start - 1)};
  auto leave_removed = [&] {
    leave(removed[0], false);
    leave(removed[1], true);
    leave(removed[2], false);
    leave(removed[3], true);
  };
  leave_removed();
  // Left: those of running launchers, links, names of another form, and a backup while the
  // folder holds no finished installation.
  const std::vector<std::string> left = {
      ".veldrin-download-" + id(getpid(), installation::name_clock_nanos()) + ".part",
      ".veldrin-install-" + id(running.pid, running.start),
      ".veldrin-install-" + id(ended) + "-3",
      ".veldrin-download-" + id(ended) + "-x.part",
      ".veldrin-download-" + id(ended) + "-5.part",
      ".veldrin-install-0" + id(ended) + "-4",
      ".veldrin-repair-backup-" + id(ended),
      "outside",
      ".veldrin-run-" + id(running.pid, running.start),
      ".veldrin-run-" + id(getpid(), installation::process_start_nanos()),
  };
  leave(left[0], false);
  leave(left[1], true);
  fs::create_directory_symlink(outside, root.path() / left[2]);
  leave(left[3], false);
  fs::create_symlink(outside / "keep.txt", root.path() / left[4]);
  leave(left[5], true);
  write(root.path() / left[6] / ".veldrin-installation", "VELDRIN-INSTALLATION-V1\n");

  publish(game_entries());
  EXPECT_EQ(install()["state"], "READY");
  std::vector<std::string> expected = left;
  expected.insert(expected.end(), {"Game", "data"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(root.path()), expected);
  EXPECT_EQ(read_file(outside / "keep.txt"), "keep");

  // Before a repair, with the folder a finished installation: an ended launcher's backup is
  // a superseded copy and goes too.
  leave_removed();
  EXPECT_EQ(repair()["state"], "READY");
  expected.erase(std::find(expected.begin(), expected.end(), left[6]));
  EXPECT_EQ(names_in(root.path()), expected);
  EXPECT_EQ(read_file(outside / "keep.txt"), "keep");
}

TEST_F(CrashLeftovers, AnInstallKilledWhileMovingFilesInIsCompletedByANewInstall) {
  auto crash_mid_move = [&] {
    fs::create_directories(game_folder);
    pid_t crashed = run_killed_at_rename(
        "", [&] { (void)install_files(stage_new_build(getpid()), game_folder); });
    // Half the entries moved, the marker written before them, the rest still staged.
    EXPECT_EQ(names_in(game_folder).size(), 2u);
    EXPECT_TRUE(fs::exists(game_folder / installation::kMoveMarkerFileName));
    EXPECT_TRUE(fs::exists(root.path() / (".veldrin-install-" + id(crashed) + "-1")));
  };
  publish(game_entries("v2"));
  crash_mid_move();
  EXPECT_EQ(install()["state"], "READY");
  EXPECT_EQ(names_in(game_folder),
            (std::vector<std::string>{".veldrin-installation", "bin", "data"}));
  EXPECT_EQ(read_file(game_folder / "bin/game"), "#!/bin/sh\necho v2\n");
  expect_no_leftovers();

  // A repair of a recorded folder left so completes it too.
  fs::remove_all(game_folder);
  crash_mid_move();
  EXPECT_EQ(repair()["state"], "READY");
  EXPECT_EQ(names_in(game_folder),
            (std::vector<std::string>{".veldrin-installation", "bin", "data"}));
  EXPECT_FALSE(fs::exists(repair_backup_path(game_folder)));
}

TEST_F(CrashLeftovers, AFolderTheLauncherDidNotFillIsStillRefused) {
  RunningLauncher running(root.path());
  const pid_t ended = ended_pid();
  const fs::path outside = root.path() / "outside";
  write(outside / "keep.txt", "keep");
  auto marker = [&](pid_t pid) {
    const std::uint64_t at = pid == running.pid ? running.start : 0;
    write(game_folder / installation::kMoveMarkerFileName,
          installation::format_move_marker({static_cast<std::uint32_t>(pid), at, {"bin", "data"}}));
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;  // fills the game folder
  };
  const Case cases[] = {
      {"files the marker does not name",
       [&] {
         marker(ended);
         write(game_folder / "bin/game", "moved");
         write(game_folder / "notes.txt", "the user's");
       }},
      {"a move whose launcher still runs",
       [&] {
         marker(running.pid);
         write(game_folder / "bin/game", "moved");
       }},
      {"a link under a name the marker names",
       [&] {
         marker(ended);
         fs::create_directory_symlink(outside, game_folder / "data");
       }},
      {"a marker that is not the launcher's",
       [&] {
         write(game_folder / installation::kMoveMarkerFileName, "VELDRIN-MOVE-V1\n" + id(ended));
         write(game_folder / "bin/game", "moved");
       }},
      {"no marker at all", [&] { write(game_folder / "bin/game", "moved"); }},
  };
  publish(game_entries());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game_folder);
    c.arrange();
    const std::vector<std::string> before = names_in(game_folder);
    EXPECT_EQ(install(), refused(filesystem::kInstallFolderNotEmpty));
    EXPECT_EQ(names_in(game_folder), before);
    ASSERT_TRUE(installation::save_installation_record(
        dependencies.data_folder, {"1.0.0", game_folder.string(), "bin/game"}));
    fs::remove(game_folder / ".veldrin-installation");  // only the move marker, if any
    EXPECT_EQ(repair(), refused(installation::kRepairUnavailable));
    EXPECT_EQ(names_in(game_folder), before);
  }
  EXPECT_EQ(read_file(outside / "keep.txt"), "keep");
}

}  // namespace
}  // namespace veldrin::download
