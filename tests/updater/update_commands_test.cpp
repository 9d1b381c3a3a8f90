// The update commands under a flood of calls: one check and one install at a time, answered
// from their tasks, on a bounded number of threads; and a task that cannot be started fails
// only its call.

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "commands/dispatcher.h"
#include "update_server_fixture.h"
#include "updater/update_commands.h"

namespace veldrin::updater {
namespace {

using veldrin::testing::http_head;
using veldrin::testing::pause_for;
using veldrin::testing::ScriptedResponse;
using veldrin::testing::send_bytes;

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// The answers of many calls, by what they answered.
struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, int> checks;
  std::map<std::string, int> installs;
  int total = 0;

  void note(std::map<std::string, int>& into, std::string text) {
    std::lock_guard lock(mutex);
    ++into[text];
    ++total;
    changed.notify_all();
  }
  CheckReply check_reply() {
    return [this](const Result<LauncherUpdateCheck>& outcome) {
      note(checks, outcome ? outcome->state : outcome.error());
    };
  }
  InstallReply install_reply() {
    return [this](const Status& outcome) { note(installs, outcome ? "ok" : outcome.error()); };
  }
};

class UpdateCommandsTest : public testing::UpdateServerTest {};

TEST_F(UpdateCommandsTest, AFloodOfCallsSharesOneCheckAndRefusesSecondInstalls) {
  // Each check request is answered after a second: every call below arrives while one runs.
  const std::string current = manifest("0.1.7", "https://h.test/u.exe", "s");
  server.respond(
      ScriptedResponse{http_head(200, {}, current.size()),
                       {pause_for(std::chrono::milliseconds(1000)), send_bytes(current)}});
  const UpdaterDependencies d = dependencies();
  const std::size_t before = thread_count();
  constexpr int kCalls = 300;
  Answers answers;
  for (int i = 0; i < kCalls; ++i) {
    start_update_check(updater, answers.check_reply(), d);
    start_update_install(app, updater, answers.install_reply(), d);
  }

  std::size_t most = thread_count();
  {
    std::unique_lock lock(answers.mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers.total < 2 * kCalls && std::chrono::steady_clock::now() < deadline) {
      lock.unlock();
      most = std::max(most, thread_count());
      lock.lock();
      answers.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    ASSERT_EQ(answers.total, 2 * kCalls);
  }
  // The check's task, the install's task and the server's threads for their two requests.
  EXPECT_LE(most, before + 8) << "threads before: " << before;

  EXPECT_EQ(answers.checks, (std::map<std::string, int>{{"CURRENT", kCalls}}));
  EXPECT_EQ(answers.installs,
            (std::map<std::string, int>{{"A launcher update is already in progress.", kCalls - 1},
                                        {"No launcher update is currently available.", 1}}));
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_FALSE(*is_update_in_progress(*updater));

  // A call after the shared check ended asks the server again.
  Answers later;
  start_update_check(updater, later.check_reply(), d);
  std::unique_lock lock(later.mutex);
  ASSERT_TRUE(later.changed.wait_for(lock, std::chrono::seconds(10), [&] { return later.total; }));
  EXPECT_EQ(later.checks, (std::map<std::string, int>{{"CURRENT", 1}}));
  EXPECT_EQ(server.requests().size(), 3u);
}

// The child's part of the test below: it becomes a user whose thread limit it alone reaches,
// calls both update commands through the dispatcher and ends with 0 when each answered its
// sentence (the install with its "FAILED" event and its flag clear).
[[noreturn]] void call_the_update_commands_without_threads() {
  const rlimit none{1, 1};
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
      setrlimit(RLIMIT_NPROC, &none) != 0) {
    _exit(2);
  }
  veldrin::testing::FakeApp app;
  std::map<std::string, std::optional<host::InvokeOutcome>> outcomes;
  for (const char* name : {"check_launcher_update", "install_launcher_update"}) {
    commands::dispatch_command(
        veldrin::testing::make_invocation(app, name, Json::object(), &outcomes[name]));
  }
  auto failed_with = [&](const char* name, const char* sentence) {
    const auto& outcome = outcomes[name];
    return outcome && !outcome->ok && outcome->json == to_compact_text(Json(sentence));
  };
  bool answered = failed_with("check_launcher_update", "Unable to check for launcher updates.") &&
                  failed_with("install_launcher_update", "Launcher update service is unavailable.");
  bool flag_clear = !*is_update_in_progress(*host::managed_state<LauncherUpdater>(app));
  auto events = app.recorded_events();
  bool failed_event = events.size() == 1 && Json::parse(events[0].second)["state"] == "FAILED";
  _exit(answered && flag_clear && failed_event ? 0 : 3);
}

// With no thread to be had, each update command answers its sentence and the launcher goes
// on. The thread limit binds only a user other than root, so the child becomes one.
TEST(UpdateCommandsWithoutThreads, EachCallFailsAndTheLauncherGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user with a thread limit";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(call_the_update_commands_without_threads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veldrin::updater
