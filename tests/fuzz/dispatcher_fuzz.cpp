// The page's calls as the bridge receives them: each line of the input is one posted message
// text, read by the bridge's reader, checked against the grant and handed to the dispatcher,
// as the host does for the window "main" on the embedded page. An empty line waits for the
// background work to end first (so an install can finish before the game is launched).
//
// Property: every call is answered exactly once, with JSON text, and a refusal with a
// non-empty string; an answer after the first or a call released unanswered aborts at once,
// and at the end of the input every call must have been answered. Every event is JSON.
//
// The run's files stay in a private folder (home, data folder, temporary folder and the roots
// of install paths); the keyring, the network, game starts and installer starts are the
// stand-ins of platform_stand_ins.cpp, and the window is the unit tests' double.

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "commands/dispatcher.h"
#include "config/app_configuration.h"
#include "config/permissions.h"
#include "fuzz_check.h"
#include "host/bridge_message.h"
#include "platform_stand_ins.h"
#include "staging_folder.h"
#include "support/fake_app.h"

namespace {

namespace fs = std::filesystem;
using veldrin::Json;
using veldrin::host::InvokeOutcome;

constexpr const char* kNotHandledHere = "not handled by this target";
constexpr std::size_t kMaxCallsPerInput = 16;
// Below libFuzzer's -timeout, so a call left pending is reported as such.
constexpr std::chrono::seconds kSettleLimit{8};

std::atomic<int> pending_calls{0};

// One call's answers; the responder's last copy going away is the end of the call.
struct CallRecord {
  std::atomic<int> answers{0};
  CallRecord() { ++pending_calls; }
  ~CallRecord() {
    const bool answered_once = answers.load() == 1;
    FUZZ_CHECK(answered_once);
    --pending_calls;
  }
};

void check_answer(const InvokeOutcome& outcome) {
  const bool is_json = Json::accept(outcome.json);
  FUZZ_CHECK(is_json);
  if (outcome.ok) return;
  Json error = Json::parse(outcome.json);
  const bool plain_sentence = error.is_string() && !error.get_ref<const std::string&>().empty();
  FUZZ_CHECK(plain_sentence);
}

std::function<void(InvokeOutcome)> counting_responder() {
  auto record = std::make_shared<CallRecord>();
  return [record](InvokeOutcome outcome) {
    const bool first_answer = record->answers.fetch_add(1) == 0;
    FUZZ_CHECK(first_answer);
    check_answer(outcome);
  };
}

struct RunFolders {
  fs::path home, data, temp, roots;
};

const RunFolders& folders() {
  static const RunFolders run = [] {
    const fs::path& base = veldrin::fuzz::process_folder();
    return RunFolders{base / "home", base / "home/data", base / "tmp", base / "roots"};
  }();
  return run;
}

// Install paths are the page's to choose, and a valid one gets created: an absolute path is
// taken below the run's roots folder, and one that would climb out of it lexically is sent
// to a folder inside instead. The run's folders hold no links the fuzzer could follow out.
std::string confine_install_path(const std::string& path) {
  // A relative path is refused before anything is written; it is left for the rule to refuse.
  if (path.empty() || path.front() != '/') return path;
  const fs::path& roots = folders().roots;
  fs::path inside = roots / fs::path(path).relative_path();
  const std::string normal = inside.lexically_normal().string();
  if (normal != roots.string() && !normal.starts_with(roots.string() + "/")) {
    return (roots / "climbed").string();
  }
  return inside.string();
}

void confine(veldrin::host::Invocation& invocation) {
  Json* arguments = std::get_if<Json>(&invocation.arguments);
  if (arguments == nullptr || !arguments->is_object()) return;
  auto path = arguments->find("installPath");
  if (path != arguments->end() && path->is_string()) {
    *path = confine_install_path(path->get<std::string>());
  }
}

veldrin::testing::FakeApp& app() {
  static veldrin::testing::FakeApp fake;
  return fake;
}

// The host's order for a call of the embedded page in the window "main": the grant, then the
// dispatcher, then "not found". The plug-ins' own commands (dialogs, notifications) are not
// the dispatcher's and are answered here.
void call(std::string_view line) {
  veldrin::host::Invocation invocation;
  invocation.app = &app();
  invocation.respond = counting_responder();
  const std::string text(line);  // the bridge hands over a NUL-terminated copy as well
  if (!veldrin::host::read_bridge_message(text.c_str(), invocation)) {
    invocation.respond({false, veldrin::to_compact_text(Json("unreadable call"))});
    return;
  }
  confine(invocation);
  auto allowed = veldrin::config::check_invocation(
      invocation.name, {veldrin::config::kMainWindowLabel, /*local_content=*/true});
  if (!allowed) {
    invocation.respond({false, veldrin::to_compact_text(Json(allowed.error()))});
    return;
  }
  auto respond = invocation.respond;
  if (invocation.name.starts_with("plugin:") ||
      !veldrin::commands::dispatch_command(std::move(invocation))) {
    respond({false, veldrin::to_compact_text(Json(kNotHandledHere))});
  }
}

bool settled() {
  auto& states = app().managed;
  auto downloads = states.get<veldrin::download::DownloadManager>();
  auto game = states.get<veldrin::game::GameProcessManager>();
  auto updater = states.get<veldrin::updater::LauncherUpdater>();
  return pending_calls.load() == 0 && !*veldrin::download::is_download_active(*downloads) &&
         !*veldrin::game::is_game_running(*game) &&
         !*veldrin::updater::is_update_in_progress(*updater);
}

// Lets a run that the input paused go on (or, at the end, cancels it) and waits until every
// call is answered and nothing runs in the background.
void settle(bool cancel) {
  auto downloads = app().managed.get<veldrin::download::DownloadManager>();
  (void)(cancel ? veldrin::download::cancel_download(*downloads)
                : veldrin::download::resume_download(*downloads));
  const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  while (!settled()) {
    const bool in_time = std::chrono::steady_clock::now() < deadline;
    FUZZ_CHECK(in_time);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void check_events() {
  for (const auto& [name, payload] : app().recorded_events()) {
    const bool payload_is_json = Json::accept(payload);
    FUZZ_CHECK(payload_is_json);
  }
  std::lock_guard lock(app().mutex);
  app().events.clear();
}

void fresh_folders() {
  const RunFolders& run = folders();
  for (const fs::path& folder : {run.home, run.temp, run.roots}) fs::remove_all(folder);
  for (const fs::path& folder : {run.data, run.temp, run.roots / "games"}) {
    fs::create_directories(folder);
  }
  veldrin::fuzz::clear_credentials();
  app().window = {};
  app().has_window = true;
  app().exit_status.reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const RunFolders& run = folders();
  FUZZ_CHECK(::setenv("HOME", run.home.c_str(), 1) == 0);
  FUZZ_CHECK(::setenv("XDG_DATA_HOME", run.data.c_str(), 1) == 0);
  FUZZ_CHECK(::setenv("TMPDIR", run.temp.c_str(), 1) == 0);
  veldrin::fuzz::serve_archive(VELDRIN_FUZZ_SERVED_ARCHIVE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fresh_folders();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t calls = 0;
  while (calls < kMaxCallsPerInput) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    if (line.empty()) {
      settle(/*cancel=*/false);
    } else {
      call(line);
      ++calls;
    }
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  settle(/*cancel=*/true);
  check_events();
  return 0;
}
