// The real launcher from sign-in to play: the game page installs the test build's demo
// release over loopback HTTPS into the folder a user types into the real folder dialog,
// starts the game (its own window on the test desktop), reports its exit, repairs a damaged
// installation, and the launcher then ends with nothing active.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game_page.h"
#include "launcher_page.h"
#include "webdriver_client.h"
#include "x_desktop.h"

namespace veldrin::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

using GameFlow = DemoReleaseTest;

// Which of the libraries that only requests need (libcurl and the TLS libraries it pulls in)
// the process has mapped, by the start of their file names.
std::set<std::string> download_libraries_mapped(int pid) {
  static const char* const kLibraries[] = {"libcurl.so", "libssl.so", "libgnutls.so"};
  std::set<std::string> mapped;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::string file = fs::path(line.substr(line.find_last_of(' ') + 1)).filename();
    for (const char* library : kLibraries) {
      if (file.starts_with(library)) mapped.insert(library);
    }
  }
  return mapped;
}

// The names the process's environment holds.
std::set<std::string> environment_names(int pid) {
  std::set<std::string> names;
  std::ifstream environment("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  for (std::string entry; std::getline(environment, entry, '\0');) {
    names.insert(entry.substr(0, entry.find('=')));
  }
  return names;
}

constexpr const char* kEngineVariables[] = {"WEBKIT_DISABLE_DMABUF_RENDERER", "JSC_useDFGJIT"};

TEST_F(GameFlow, InstallsPlaysSeesTheExitRepairsAndEndsIdle) {
  const fs::path folder = fresh_folder("veldrin-game");
  ASSERT_FALSE(folder.empty());
  // Left to the launcher, which sets them for its own engine.
  for (const char* variable : kEngineVariables) unsetenv(variable);

  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_signed_in(driver, session, "demo_player", "VeldrinDemo2026"));

  ASSERT_TRUE(session->click(session->find_xpath(kGameButton)));
  ASSERT_NE(session->wait_for_css(shown("NOT_INSTALLED"), seconds(15)), "") << session->page_text();
  ASSERT_NE(session->wait_for_xpath(button("Choose location & install"), seconds(15)), "")
      << "the published build never came; the page shows:\n"
      << session->page_text();
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-not-installed.png"));
  // Signed in and on the game page, the launcher has not needed them yet.
  ASSERT_GT(driver.launcher_pid(), 0);
  EXPECT_EQ(download_libraries_mapped(driver.launcher_pid()), std::set<std::string>{});

  // The real folder dialog, answered as a user does.
  record_shown_states(*session);
  ASSERT_TRUE(session->click(session->find_xpath(button("Choose location & install"))));
  ASSERT_TRUE(choose_folder(folder));

  ASSERT_NE(session->wait_for_css(shown("READY"), seconds(60)), "")
      << "the install did not end ready; the page shows:\n"
      << session->page_text();
  EXPECT_FALSE(window_titled_shown(kFolderDialog));
  EXPECT_EQ(recorded_shown_states(*session),
            Json::parse(R"(["DOWNLOADING", "VERIFYING", "INSTALLING", "READY"])"));
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Ready to play", seconds(5)));
  EXPECT_EQ(session->inner_text(session->find_xpath(kInstallLocation)), folder.string());
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-ready.png"));
  // The install opened the library its download used.
  EXPECT_TRUE(download_libraries_mapped(driver.launcher_pid()).contains("libcurl.so"));

  // Play: the game's own window shows until the game is ended.
  ASSERT_TRUE(session->click(session->find_xpath(button("Play Veldrin"))));
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Veldrin is running", seconds(20)))
      << session->page_text();
  TopWindow game = wait_for_window_titled("Veldrin", seconds(20));
  ASSERT_NE(game.id, 0u) << "no game window";
  ASSERT_GT(game.pid, 0);
  const std::set<std::string> game_environment = environment_names(game.pid);
  ASSERT_TRUE(game_environment.contains("PATH")) << "the game's environment was not read";
  for (const char* variable : kEngineVariables) {
    EXPECT_FALSE(game_environment.contains(variable)) << variable << " reached the game";
  }
  EXPECT_NE(session->find_css(".game-running"), "");
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-running.png"));

  ASSERT_EQ(kill(game.pid, SIGTERM), 0);
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Ready to play", seconds(20)))
      << "the exit was not reported; the page shows:\n"
      << session->page_text();
  EXPECT_FALSE(window_titled_shown("Veldrin"));
  EXPECT_NE(session->wait_for_xpath(button("Play Veldrin"), seconds(5)), "");
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-exited.png"));

  // Repair puts back what went missing from the installation.
  ASSERT_TRUE(release()["executable"].is_string()) << release().dump();
  const fs::path removed_file = folder / release()["executable"].get<std::string>();
  ASSERT_TRUE(fs::is_regular_file(removed_file)) << removed_file;
  const auto size_before = fs::file_size(removed_file);
  fs::remove(removed_file);
  record_shown_states(*session);
  ASSERT_TRUE(session->click(session->find_xpath(button("Repair"))));
  ASSERT_TRUE(wait_for_text(*session, ".game-state-label", "Ready to play", seconds(60)))
      << session->page_text();
  Json repaired = recorded_shown_states(*session);
  ASSERT_FALSE(repaired.empty()) << "the repair showed no progress";
  EXPECT_EQ(repaired.back(), "READY") << repaired.dump();
  ASSERT_TRUE(fs::is_regular_file(removed_file)) << removed_file;
  EXPECT_EQ(fs::file_size(removed_file), size_before);
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-repaired.png"));

  // Nothing runs now, so the launcher ends with the session and its driver.
  session->end();
  EXPECT_TRUE(driver.stop()) << "the launcher is still running";
}

}  // namespace
}  // namespace veldrin::e2e
