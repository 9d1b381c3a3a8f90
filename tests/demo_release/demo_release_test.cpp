// The demo build's pieces fit together: the local web API publishes the build's demo release,
// which the launcher's own install task fetches over TLS trusting only its compiled-in roots
// and verifies against the published size and digest; the installed game runs (a window
// under the test desktop) until it is ended; and the compiled-in update host offers the demo
// update, whose signature verifies with the compiled-in key.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/json.h"
#include "demo_release/demo_services.h"
#include "download/download_dependencies.h"
#include "download/download_manager.h"
#include "game/game_launch.h"
#include "game/game_process_manager.h"
#include "installation/remote_game_version.h"
#include "support/fake_app.h"
#include "support/read_file.h"
#include "support/recording_installer_start.h"
#include "updater/launcher_updater.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::read_file;

// The payloads of one event, in order.
std::vector<Json> payloads(testing::FakeApp& app, std::string_view event) {
  std::vector<Json> found;
  for (const auto& [name, payload] : app.recorded_events()) {
    if (name == event) found.push_back(Json::parse(payload));
  }
  return found;
}

// The last payload of the event once `done` holds for it, or null after the time limit.
Json wait_for(testing::FakeApp& app, std::string_view event,
              const std::function<bool(const Json&)>& done, std::chrono::seconds limit = 60s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<Json> all = payloads(app, event);
    if (!all.empty() && done(all.back())) return all.back();
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

// What a command prints, or "" when it cannot be run.
std::string output_of(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string printed;
  char buffer[4096];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) printed.append(buffer, got);
  pclose(pipe);
  return printed;
}

// Whether the process shows a window of that exact title. By its owner, not only its title:
// a game of the same name may be showing too (another flow's, or a desktop shared by mistake).
bool shows_window_titled(pid_t pid, const std::string& title) {
  std::istringstream tree(output_of("xwininfo -root -tree 2>/dev/null"));
  for (std::string line; std::getline(tree, line);) {
    if (line.find("\"" + title + "\"") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string id;
    fields >> id;
    if (id.rfind("0x", 0) != 0) continue;
    const std::string owner = output_of("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
    if (owner.find("= " + std::to_string(pid) + "\n") != std::string::npos) return true;
  }
  return false;
}

class DemoRelease : public ::testing::Test {
 protected:
  DemoRelease() {
    std::string folder = (fs::temp_directory_path() / "veldrin-demo-release-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    root = folder;
  }
  ~DemoRelease() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  testing::DemoServices services;
  testing::FakeApp app;
  fs::path root;
};

TEST_F(DemoRelease, ThePublishedGameInstallsOverTlsAndRunsUntilItIsEnded) {
  ASSERT_EQ(services.failure(), "");
  std::string answer = testing::http_get(services.api_origin() + "/api/game/version");
  ASSERT_NE(answer, "");
  Json published = Json::parse(answer)["data"]["game"];
  EXPECT_EQ(published, Json::parse(read_file(VELDRIN_DEMO_RELEASE_JSON))["game"]);
  auto game = installation::read_game_argument(published);
  ASSERT_TRUE(game) << game.error();

  // The launcher's defaults but a data folder of the test's: the built-in roots decide.
  download::DownloadDependencies dependencies = *download::default_download_dependencies();
  dependencies.data_folder = root / "data";
  fs::create_directories(dependencies.data_folder);
  const fs::path folder = root / "Veldrin";
  Status started = download::start_install(app, host::managed_state<download::DownloadManager>(app),
                                           folder.string(), *game, dependencies);
  ASSERT_TRUE(started) << started.error();
  Json last = wait_for(app, "game-download-progress", [](const Json& p) {
    return p["state"] == "READY" || p["state"] == "FAILED" || p["state"] == "CANCELLED";
  });
  ASSERT_EQ(last["state"], "READY") << last.dump();
  EXPECT_EQ(last["bytesDownloaded"], game->size);
  const fs::path program = folder / game->executable;
  EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);

  auto launched = game::launch_game(app, host::managed_state<game::GameProcessManager>(app),
                                    dependencies.data_folder);
  ASSERT_TRUE(launched) << launched.error();
  auto started_game = [](const Json& s) { return s["state"] != "STARTED"; };
  // Its window comes up (a loaded desktop can take seconds), and it is still running a while
  // later, so it waits for its window to close. Only then does it answer the signal below
  // with a clean exit: its handler is in place before its window is shown.
  const auto shown_by = std::chrono::steady_clock::now() + 30s;
  const auto game_pid = static_cast<pid_t>(launched->pid);
  bool shown = false;
  while (!(shown = shows_window_titled(game_pid, "Veldrin")) &&
         std::chrono::steady_clock::now() < shown_by) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(shown);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(wait_for(app, "game-process-status", started_game, 0s), nullptr);

  ASSERT_EQ(kill(game_pid, SIGTERM), 0);
  Json exited = wait_for(app, "game-process-status", started_game, 20s);
  EXPECT_EQ(exited["state"], "EXITED") << exited.dump();
  EXPECT_EQ(exited["exitCode"], 0);
  EXPECT_EQ(exited["gameVersion"], game->version);
}

TEST_F(DemoRelease, TheCompiledInUpdateHostOffersASignedUpdateThatVerifies) {
  ASSERT_EQ(services.failure(), "");
  auto updater = host::managed_state<updater::LauncherUpdater>(app);
  const std::string offered =
      Json::parse(read_file(VELDRIN_DEMO_RELEASE_JSON))["update"]["version"].get<std::string>();

  auto checked = updater::check_launcher_update();
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->state, "AVAILABLE");
  EXPECT_EQ(checked->available_version, offered);

  // The system store alone does not know the demo CA: the extra roots do the work.
  updater::UpdaterDependencies system_only = updater::default_updater_dependencies();
  system_only.trust.pem.clear();
  auto refused = updater::check_launcher_update(system_only);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), updater::kCheckFailedSentence);

  // Downloaded and verified with the compiled-in key, the installer is handed to the start.
  updater::UpdaterDependencies recorded = updater::default_updater_dependencies();
  testing::RecordingInstallerStart start;
  recorded.installer_start = &start;
  recorded.temp_root = root;
  Status installed = updater::install_launcher_update(app, updater, recorded);
  ASSERT_TRUE(installed) << installed.error();
  ASSERT_EQ(start.launches.size(), 1u);
  const std::string installer =
      read_file(fs::path(VELDRIN_DEMO_DIR) / ("veldrin-launcher-" + offered + "-setup.exe"));
  EXPECT_EQ(read_file(start.launches[0].program), installer);
  EXPECT_EQ(app.exit_status, 0);

  // As in the demo: the Windows installer cannot start here, and the launcher says so.
  testing::FakeApp demo;
  updater::UpdaterDependencies real = updater::default_updater_dependencies();
  real.temp_root = root;
  Status failed = updater::install_launcher_update(
      demo, host::managed_state<updater::LauncherUpdater>(demo), real);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), updater::kInstallFailed);
  std::vector<Json> progress = payloads(demo, "launcher-update-progress");
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[1]["state"], "DOWNLOADING");
  EXPECT_EQ(progress[1]["downloadedBytes"], installer.size());
  EXPECT_EQ(progress[1]["totalBytes"], installer.size());
  EXPECT_EQ(progress[2]["state"], "INSTALLING");
  EXPECT_EQ(progress[3]["state"], "FAILED");
  EXPECT_FALSE(demo.exit_status);
}

}  // namespace
}  // namespace veldrin
