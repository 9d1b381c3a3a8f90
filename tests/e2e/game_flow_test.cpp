// The real launcher from sign-in to play: the game page installs the test build's demo
// release over loopback HTTPS into the folder a user types into the real folder dialog,
// starts the game (its own window on the test desktop), reports its exit, repairs a damaged
// installation, and the launcher then ends with nothing active.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "launcher_page.h"
#include "webdriver_client.h"
#include "x_desktop.h"

namespace veldrin::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr const char* kGameButton =
    "//nav[@aria-label='Main navigation']//button[normalize-space(.)='Game']";
constexpr const char* kInstallLocation =
    "//div[@class='game-info-row'][.//div[@class='game-info-label' and"
    " .='Installation location']]//div[@class='game-info-value']";
constexpr const char* kShownState = ".game-page[data-shown-state='%s']";

std::string shown(const char* state) {
  std::string selector = kShownState;
  return selector.replace(selector.find("%s"), 2, state);
}

std::string button(const std::string& label) {
  return "//div[@class='game-page']//button[normalize-space(.)='" + label + "']";
}

// The shown states the page passes through from now on, each once in order, as the player
// would have seen them.
void record_shown_states(const Session& session) {
  Json script = {
      {"script",
       "const page = document.querySelector('.game-page');"
       "window.__shown = [];"
       "window.__watch?.disconnect();"
       "window.__watch = new MutationObserver(() => {"
       "  const now = page.dataset.shownState;"
       "  if (window.__shown[window.__shown.length - 1] !== now) window.__shown.push(now);"
       "});"
       "window.__watch.observe(page, {attributes: true, attributeFilter: ['data-shown-state']});"},
      {"args", Json::array()}};
  session.command("POST", "/execute/sync", &script);
}

Json recorded_shown_states(const Session& session) {
  Json script = {{"script", "return window.__shown;"}, {"args", Json::array()}};
  return session.command("POST", "/execute/sync", &script).body["value"];
}

using GameFlow = DemoReleaseTest;

TEST_F(GameFlow, InstallsPlaysSeesTheExitRepairsAndEndsIdle) {
  const fs::path folder = fresh_folder("veldrin-game");
  ASSERT_FALSE(folder.empty());

  Driver driver;
  ASSERT_TRUE(driver.ready()) << "the driver did not come up";
  std::string failure;
  std::optional<Session> session = Session::start(driver, &failure);
  ASSERT_TRUE(session) << failure;
  ASSERT_EQ(sign_in(*session, "demo_player", "VeldrinDemo2026"), "");

  ASSERT_TRUE(session->click(session->find_xpath(kGameButton)));
  ASSERT_NE(session->wait_for_css(shown("NOT_INSTALLED"), seconds(15)), "") << session->page_text();
  ASSERT_NE(session->wait_for_xpath(button("Choose location & install"), seconds(15)), "")
      << "the published build never came; the page shows:\n"
      << session->page_text();
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-not-installed.png"));

  // The real folder dialog, answered as a user does: the path typed, then Enter.
  record_shown_states(*session);
  ASSERT_TRUE(session->click(session->find_xpath(button("Choose location & install"))));
  TopWindow dialog = wait_for_window_titled("Choose Veldrin installation folder", seconds(15));
  ASSERT_NE(dialog.id, 0u) << "no folder dialog";
  // A leading "/" opens the dialog's location entry; keys typed before it shows are lost.
  ASSERT_TRUE(type_into(dialog, "/"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(type_into(dialog, folder.string().substr(1)));
  ASSERT_TRUE(press_key(dialog, "Return"));

  ASSERT_NE(session->wait_for_css(shown("READY"), seconds(60)), "")
      << "the install did not end ready; the page shows:\n"
      << session->page_text();
  EXPECT_FALSE(window_titled_shown("Choose Veldrin installation folder"));
  EXPECT_EQ(recorded_shown_states(*session),
            Json::parse(R"(["DOWNLOADING", "VERIFYING", "INSTALLING", "READY"])"));
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Ready to play", seconds(5)));
  EXPECT_EQ(session->inner_text(session->find_xpath(kInstallLocation)), folder.string());
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-ready.png"));

  // Play: the game's own window shows until the game is ended.
  ASSERT_TRUE(session->click(session->find_xpath(button("Play Veldrin"))));
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Veldrin is running", seconds(20)))
      << session->page_text();
  TopWindow game = wait_for_window_titled("Veldrin", seconds(20));
  ASSERT_NE(game.id, 0u) << "no game window";
  ASSERT_GT(game.pid, 0);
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
  std::ifstream release_file(VELDRIN_DEMO_RELEASE_JSON);
  const Json release = Json::parse(release_file, nullptr, false);
  ASSERT_TRUE(release["game"]["executable"].is_string()) << release.dump();
  const fs::path removed_file = folder / release["game"]["executable"].get<std::string>();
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
