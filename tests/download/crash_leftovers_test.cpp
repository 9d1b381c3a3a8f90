// What a launcher killed in the middle of a run leaves behind, and how the next launcher puts
// it right. The crashes are real: a child process is killed at a chosen rename.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <semaphore>

#include "download/activation.h"
#include "download/temporary_names.h"
#include "download_fixture.h"
#include "filesystem/check_point.h"
#include "filesystem/install_folder.h"
#include "installation/game_use.h"
#include "installation/installation_queries.h"
#include "installation/installation_record.h"
#include "installation/move_marker.h"
#include "installation/run_leftovers.h"
#include "installation/run_lock.h"
#include "platform/file.h"
#include "support/rename_seam.h"

namespace veldrin::download {
namespace {

// Kills this process at the first rename whose destination starts with kill_at.
void die_at_rename(const char* kill_at) {
  static const char* prefix = nullptr;
  prefix = kill_at;
  testing::after_rename_hook = [](const char* to) {
    const char* name = std::strrchr(to, '/');
    name = name ? name + 1 : to;
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) raise(SIGKILL);
  };
}

// A process that runs body and is killed at the first rename whose destination starts with
// kill_at; waits for it and gives its pid, which then names no running process.
pid_t run_killed_at_rename(const char* kill_at, const std::function<void()>& body) {
  pid_t child = fork();
  if (child == 0) {
    die_at_rename(kill_at);
    body();
    _exit(3);  // not killed: the rename never came
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  return child;
}

// As run_killed_at_rename, with body in a process namespace of its own, where its id is a
// small one that processes outside have too. False when no such namespace can be made.
bool run_killed_at_rename_in_own_pid_namespace(const char* kill_at,
                                               const std::function<void()>& body) {
  pid_t outer = fork();
  if (outer == 0) {
    if (unshare(CLONE_NEWPID) != 0) _exit(77);
    // The first child is the namespace's init, which a signal of its own does not kill; the
    // body runs in the next.
    pid_t init = fork();
    if (init == 0) {
      pid_t inner = fork();
      if (inner == 0) {
        die_at_rename(kill_at);
        body();
        _exit(3);
      }
      int status = 0;
      waitpid(inner, &status, 0);
      _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 4);
    }
    int status = 0;
    waitpid(init, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
  }
  int status = 0;
  EXPECT_EQ(waitpid(outer, &status, 0), outer);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return true;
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
      std::optional<installation::RunLock> lock = installation::take_run_lock(folder);
      const std::uint64_t started = lock ? installation::process_start_nanos() : 0;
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
  std::optional<installation::RunLock> own_run;
  const Case cases[] = {
      {"this launcher's own, its repair still under way",
       [&] {
         own_run = installation::take_run_lock(root.path());
         EXPECT_TRUE(own_run);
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

  // Killed in a process namespace of its own, the launcher had an id that a process outside
  // has too (a kernel thread, say): the next launcher outside still takes the folder back.
  fs::remove_all(game_folder);
  fs::create_directories(game_folder);
  if (!run_killed_at_rename_in_own_pid_namespace(
          "", [&] { (void)install_files(stage_new_build(getpid()), game_folder); })) {
    GTEST_SKIP() << "no process namespace can be made here";
  }
  std::optional<platform::FileDescriptor> opened = platform::open_folder(game_folder);
  std::optional<installation::MoveMarker> marker =
      opened ? installation::read_move_marker(opened->get()) : std::nullopt;
  ASSERT_TRUE(marker);
  EXPECT_LT(marker->pid, 10u);
  EXPECT_EQ(install()["state"], "READY");
  EXPECT_EQ(names_in(game_folder),
            (std::vector<std::string>{".veldrin-installation", "bin", "data"}));
  expect_no_leftovers();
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

TEST_F(CrashLeftovers, ANameOrMarkerIsAnEndedRunsUnlessItsLauncherHeldItsLockSinceThen) {
  RunningLauncher running(root.path());
  std::optional<installation::RunLock> own_run = installation::take_run_lock(root.path());
  ASSERT_TRUE(own_run);
  const std::uint32_t self = static_cast<std::uint32_t>(getpid());
  const std::uint32_t other = static_cast<std::uint32_t>(running.pid);
  struct Row {
    const char* name;
    std::uint32_t pid;
    std::uint64_t nanos;
    bool ended;
  };
  const Row rows[] = {
      {"this launcher's id, from an earlier start", self, 1, true},
      {"a running launcher's id, from before it started", other, running.start - 1, true},
      {"a running launcher's, since it started", other, running.start, false},
      {"this launcher's own", self, installation::name_clock_nanos(), false},
  };
  const fs::path moved = root.path() / "Moved";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string staging = ".veldrin-install-" + id(row.pid, row.nanos);
    write(root.path() / staging / "bin/game", "staged");
    write(moved / "bin/game", "moved");
    write(moved / installation::kMoveMarkerFileName,
          installation::format_move_marker({row.pid, row.nanos, {"bin"}}));

    EXPECT_EQ(installation::holds_interrupted_move(moved), row.ended);
    installation::remove_abandoned_names(game_folder);
    EXPECT_EQ(fs::exists(root.path() / staging), !row.ended);
    fs::remove_all(root.path() / staging);
    fs::remove_all(moved);
  }
}

TEST_F(CrashLeftovers, AFolderLeftWithBothMarkersByAFailedRecordSaveIsTakenBack) {
  publish(game_entries("v2"));
  // A folder in the record's place: the marker is written, the record cannot be.
  const fs::path record = installation::installation_record_path(dependencies.data_folder);
  write(record / "blocked", "");
  EXPECT_EQ(install(), (Json{{"operation", "INSTALL"},
                             {"state", "FAILED"},
                             {"bytesDownloaded", 0},
                             {"totalBytes", release.size},
                             {"bytesPerSecond", 0},
                             {"etaSeconds", nullptr},
                             {"message", nullptr},
                             {"error", installation::kRecordNotSaved}}));
  EXPECT_EQ(names_in(game_folder),
            (std::vector<std::string>{".veldrin-installation", ".veldrin-move-in-progress", "bin",
                                      "data"}));
  fs::remove_all(record);
  // By this launcher, and by the next one.
  EXPECT_EQ(install()["state"], "READY");
  EXPECT_EQ(names_in(game_folder),
            (std::vector<std::string>{".veldrin-installation", "bin", "data"}));

  fs::remove_all(game_folder);
  fs::create_directories(game_folder);
  // A launcher killed while it replaced the record left its temporary file; one that is still
  // writing holds its own.
  const fs::path ended_write = dependencies.data_folder / ".game-installation.json.new-1-0";
  const fs::path live_write = dependencies.data_folder / ".game-installation.json.new-1-1";
  write(ended_write, "{\"version\"");
  write(live_write, "{\"version\"");
  std::optional<platform::FileDescriptor> writing = platform::open_for_reading(live_write);
  ASSERT_TRUE(writing && platform::try_lock(writing->get(), platform::LockKind::kExclusive));
  fs::remove_all(game_folder);
  EXPECT_EQ(install()["state"], "READY");
  EXPECT_FALSE(fs::exists(ended_write));
  EXPECT_TRUE(fs::exists(live_write));
}

// Set while a test holds the run at its start.
std::binary_semaphore run_may_go{0};
void hold_run_at_its_start(filesystem::CheckPoint point, const fs::path&) {
  if (point == filesystem::CheckPoint::kRunStarted) run_may_go.acquire();
}

TEST_F(CrashLeftovers, TheInstallCommandLeavesWhatEndedLaunchersLeftToTheRun) {
  fs::create_directories(game_folder);
  const pid_t crashed = run_killed_at_rename(
      "", [&] { (void)install_files(stage_new_build(getpid()), game_folder); });
  const fs::path staged = root.path() / (".veldrin-install-" + id(crashed) + "-1");
  const std::vector<std::string> moved = names_in(game_folder);
  const std::vector<std::string> still_staged = names_in(staged);
  publish(game_entries("v2"));

  filesystem::check_point_hook = hold_run_at_its_start;
  ASSERT_TRUE(start_install(app, manager, game_folder.string(), release, dependencies));
  EXPECT_EQ(names_in(game_folder), moved);
  EXPECT_EQ(names_in(staged), still_staged);
  run_may_go.release();
  Json last = final_report();
  filesystem::check_point_hook = nullptr;
  EXPECT_EQ(last["state"], "READY");
  EXPECT_FALSE(fs::exists(staged));
  expect_no_leftovers();
}

// A game started from the folder by another launcher, which holds the folder until the
// object goes away.
struct GameOfAnotherLauncher {
  pid_t pid = -1;
  explicit GameOfAnotherLauncher(const fs::path& folder) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
      std::optional<platform::FileDescriptor> in_use = installation::hold_for_game(folder);
      const char held = in_use && in_use->valid() ? 1 : 0;
      (void)!::write(ready[1], &held, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char held = 0;
    EXPECT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 1);
    close(ready[0]);
  }
  ~GameOfAnotherLauncher() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

TEST_F(CrashLeftovers, NoLauncherRepairsAFolderThatAnotherLaunchersGameRunsFrom) {
  install_old_build();
  publish(game_entries("v2"));
  {
    GameOfAnotherLauncher game(game_folder);
    EXPECT_EQ(repair(), refused(kCloseGameBeforeRepair));
    // A game started after the repair began stops it at the swap, with nothing moved.
    const fs::path staging = stage_new_build(getpid());
    EXPECT_EQ(activate_repair(staging, game_folder).error(), kCloseGameBeforeRepair);
    EXPECT_EQ(read_file(game_folder / "bin/game"), "old game");
    EXPECT_FALSE(fs::exists(repair_backup_path(game_folder)));
    fs::remove_all(staging);
  }
  EXPECT_EQ(repair()["state"], "READY");
  EXPECT_EQ(read_file(game_folder / "bin/game"), "#!/bin/sh\necho v2\n");
}

}  // namespace
}  // namespace veldrin::download
