/*
 * Tests launch_game with real shell-script games placed in a temporary folder under the build
 * tree. Each case writes bin/veldrin and an installation record, launches through one shared
 * GameProcessManager, then reads the status events FakeApp recorded. events polls until the
 * expected count arrives, so the STARTED-then-EXITED order is checked without timing assumptions.
 * Scripts that loop until a "release" file appears keep the game running. While it runs, the tests
 * probe the one-game-at-a-time rule, including under racing threads, and then create the file to
 * let the game end.
 */
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "filesystem/temp_folder.h"
#include "game/game_launch.h"
#include "game/game_process_manager.h"
#include "installation/game_use.h"
#include "installation/installation_record.h"
#include "support/fake_app.h"

namespace veldrin::game {
namespace {

namespace fs = std::filesystem;
using testing::FakeApp;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

class GameLaunchTest : public ::testing::Test {
 protected:
  // A game that runs the script body; recorded as installed in game_.
  void install(const std::string& body, const std::string& install_path = "") {
    fs::create_directories(game_ / "bin");
    write_bytes(game_ / "bin/veldrin", "#!/bin/sh\n" + body + "\n");
    fs::permissions(game_ / "bin/veldrin", fs::perms(0755));
    // The record holds version, install folder and executable path. The folder defaults to game_,
    // but a caller may pass another path such as a symlink to it.
    ASSERT_TRUE(installation::save_installation_record(
        data_, {"1.2.3", install_path.empty() ? game_.string() : install_path, "bin/veldrin"}));
  }

  Result<GameLaunchResult> launch() { return launch_game(app_, manager_, data_); }

  // Waits (generously; this is not a timing assertion) until count events arrived.
  std::vector<std::string> events(std::size_t count) {
    // On timeout the test returns whatever arrived, so the caller's size assertion reports the
    // shortfall instead of hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      auto recorded = app_.recorded_events();
      if (recorded.size() >= count || std::chrono::steady_clock::now() > deadline) {
        std::vector<std::string> payloads;
        for (const auto& [name, payload] : recorded) {
          EXPECT_EQ("game-process-status", name);
          payloads.push_back(payload);
        }
        return payloads;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The result is dereferenced directly, so a failing is_game_running is not expected here.
  bool running() { return *is_game_running(*manager_); }

  static std::string started(std::uint32_t pid) {
    return R"({"state":"STARTED","pid":)" + std::to_string(pid) +
           R"(,"gameVersion":"1.2.3","exitCode":null,"error":null})";
  }
  static std::string exited(std::uint32_t pid, int code) {
    return R"({"state":"EXITED","pid":)" + std::to_string(pid) +
           R"(,"gameVersion":"1.2.3","exitCode":)" + std::to_string(code) + R"(,"error":null})";
  }

  // In the build tree: the games must run, and a temporary folder may be mounted noexec.
  TempFolder temp_{VELDRIN_GAME_TEST_ROOT};
  fs::path game_ = temp_ / "game";
  fs::path data_ = temp_ / "data";
  FakeApp app_;
  std::shared_ptr<GameProcessManager> manager_ = std::make_shared<GameProcessManager>();
};

TEST_F(GameLaunchTest, ReportsStartedThenTheExitCode) {
  struct Case {
    const char* body;
    int code;
  } cases[] = {{"exit 7", 7}, {"exit 0", 0}, {"kill -SEGV $$", -SIGSEGV}};
  for (const auto& c : cases) {
    // Events are cleared because every case reuses app_ and events counts from the start of the
    // list.
    app_.events.clear();
    install(c.body);
    Result<GameLaunchResult> result = launch();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ("1.2.3", result->game_version);
    EXPECT_EQ(R"({"pid":)" + std::to_string(result->pid) + R"(,"gameVersion":"1.2.3"})",
              to_compact_text(to_json(*result)));
    std::vector<std::string> payloads = events(2);
    ASSERT_EQ(2u, payloads.size()) << c.body;
    EXPECT_EQ(started(result->pid), payloads[0]);
    EXPECT_EQ(exited(result->pid, c.code), payloads[1]);
    // The running flag must already be clear when EXITED is delivered, not merely some time later.
    EXPECT_FALSE(running()) << "cleared before EXITED";
  }
}

TEST_F(GameLaunchTest, OneGameAtATime) {
  // The game runs in its install folder, as the canonical-folder test shows, so the loop watches
  // game_ / "release".
  install("while [ ! -e release ]; do sleep 0.02; done");
  Result<GameLaunchResult> first = launch();
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(running());
  // Held for every launcher's repair until the game has ended.
  EXPECT_TRUE(installation::game_runs_from(game_));
  Result<GameLaunchResult> second = launch();
  ASSERT_FALSE(second);
  EXPECT_EQ("Veldrin is already running.", second.error());
  // The refused launch emits nothing; only the first game's STARTED is recorded.
  EXPECT_EQ(1u, app_.recorded_events().size());

  write_bytes(game_ / "release", "");
  ASSERT_EQ(2u, events(2).size());
  EXPECT_FALSE(running());
  EXPECT_FALSE(installation::game_runs_from(game_));
  Result<GameLaunchResult> third = launch();
  ASSERT_TRUE(third) << third.error();
  // Events were not cleared, so the third game's EXITED is the fourth event overall.
  EXPECT_EQ(exited(third->pid, 0), events(4).back());
}

TEST_F(GameLaunchTest, RacingLaunchesStartExactlyOneGame) {
  install("while [ ! -e release ]; do sleep 0.02; done");
  std::vector<std::thread> launchers;
  // Each slot starts as a failure, so a thread whose launch never stored a result cannot count as
  // a start.
  std::vector<Result<GameLaunchResult>> results(8, fail("not run"));
  for (std::size_t i = 0; i < results.size(); ++i) {
    launchers.emplace_back([&, i] { results[i] = launch(); });
  }
  for (auto& launcher : launchers) launcher.join();
  int started_count = 0;
  for (const auto& result : results) {
    if (result) {
      ++started_count;
    } else {
      EXPECT_EQ("Veldrin is already running.", result.error());
    }
  }
  EXPECT_EQ(1, started_count);
  write_bytes(game_ / "release", "");
  EXPECT_EQ(2u, events(2).size());
}

TEST_F(GameLaunchTest, StartFailureClearsTheFlagAndEmitsNothing) {
  install("exit 0");
  // Dropping the execute bit lets every check before the start pass, so the failure comes from the
  // start itself.
  fs::permissions(game_ / "bin/veldrin", fs::perms(0644));
  Result<GameLaunchResult> result = launch();
  ASSERT_FALSE(result);
  EXPECT_EQ("Veldrin could not be started.", result.error());
  EXPECT_FALSE(running());
  EXPECT_TRUE(app_.recorded_events().empty());
}

TEST_F(GameLaunchTest, RefusalsBeforeStartLeaveTheFlagClear) {
  write_bytes(temp_ / "outside", "#!/bin/sh\nexit 0\n");
  fs::permissions(temp_ / "outside", fs::perms(0755));
  struct Case {
    const char* label;
    std::function<void()> arrange;
    const char* error;
  } cases[] = {
      {"no record", [&] { fs::remove_all(data_); }, "No valid game installation was found."},
      {"folder deleted", [&] { fs::remove_all(game_); }, "The game installation is unavailable."},
      {"executable leads out",
       [&] {
         fs::remove(game_ / "bin/veldrin");
         fs::create_symlink(temp_ / "outside", game_ / "bin/veldrin");
       },
       "The game executable is unavailable."},
      {"executable missing", [&] { fs::remove(game_ / "bin/veldrin"); },
       "The game executable is missing."},
  };
  for (const auto& c : cases) {
    // Each case rebuilds a fresh, valid install before arranging its single defect.
    fs::remove_all(game_);
    install("exit 0");
    c.arrange();
    Result<GameLaunchResult> result = launch();
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(c.error, result.error()) << c.label;
    EXPECT_FALSE(running()) << c.label;
  }
  // No refusal may emit an event, checked once across all cases.
  EXPECT_TRUE(app_.recorded_events().empty());
}

TEST_F(GameLaunchTest, StartsInTheCanonicalFolderWithTheLauncherEnvironmentOnly) {
  fs::create_directories(game_);
  // Installing through a symlink makes the game's pwd -P show whether the launcher resolved the
  // folder to game_.
  fs::create_directory_symlink(game_, temp_ / "via-link");
  install(
      "pwd -P > report\n"
      "printf '%s\\n' \"$VELDRIN_GAME_TEST\" >> report\n"
      "ls -l /proc/$$/fd > descriptors\n"
      "kill -USR1 $$",
      (temp_ / "via-link").string());
  // The report must contain this value, so the launcher's environment reaches the game.
  setenv("VELDRIN_GAME_TEST", "inherited-42", 1);
  // A descriptor the launcher forgot to mark close-on-exec, an ignored signal and a blocked
  // one: none of them may reach the game.
  int leaked = ::open((temp_ / "leak-marker").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(leaked, 3);
  // SIGUSR1 is both ignored and blocked in the launcher. The game's kill -USR1 $$ only ends it
  // with -SIGUSR1 if the launch reset the disposition and the mask.
  auto old_handler = std::signal(SIGUSR1, SIG_IGN);
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &previous);

  Result<GameLaunchResult> result = launch();

  // The mask and handler are restored right after the launch, before waiting, so only the state at
  // start time is tested.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  std::signal(SIGUSR1, old_handler);
  ::close(leaked);
  unsetenv("VELDRIN_GAME_TEST");
  ASSERT_TRUE(result) << result.error();
  std::vector<std::string> payloads = events(2);
  ASSERT_EQ(2u, payloads.size());
  EXPECT_EQ(exited(result->pid, -SIGUSR1), payloads[1]);

  EXPECT_EQ(game_.string() + "\ninherited-42\n", read_bytes(game_ / "report"));
  // The shell keeps its script open and parks copies of the streams it redirects; nothing
  // else may be open, above all not the descriptor the launcher leaked.
  std::set<std::string> allowed = {(game_ / "bin/veldrin").string(),
                                   (game_ / "descriptors").string()};
  // The game inherits descriptors 0 to 2, so their targets in this process are allowed.
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code error;
    fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (!error) allowed.insert(target.string());
  }
  std::istringstream listing(read_bytes(game_ / "descriptors"));
  std::string line;
  int listed = 0;
  while (std::getline(listing, line)) {
    auto arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;  // the "total" line
    ++listed;
    EXPECT_TRUE(allowed.count(line.substr(arrow + 4))) << line;
  }
  // At least three entries, so an empty or unreadable listing cannot pass.
  EXPECT_GE(listed, 3);
}

}  // namespace
}  // namespace veldrin::game
