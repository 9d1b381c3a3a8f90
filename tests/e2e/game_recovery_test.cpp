// The real launcher when an installation goes bad after the page installed it: a repair
// through the page, then the game's executable removed and Verify, says "Repair required"
// (never "Ready to play"); with the whole folder gone Verify offers a fresh install first,
// which puts the game into a new folder. And a repair cancelled on a good installation
// leaves it to be played.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "game_page.h"
#include "launcher_page.h"
#include "stalled_file_server.h"
#include "webdriver_client.h"
#include "x_desktop.h"

namespace veldrin::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Whether the recorded states reached READY after passing through at least one other.
bool wait_until_ready_again(const Session& session, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const Json states = recorded_shown_states(session);
    if (states.is_array() && states.size() > 1 && states.back() == "READY") return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

class GameRecovery : public DemoReleaseTest {
 protected:
  // Starts the launcher, signs in, opens the game page and installs the demo release into
  // the folder through the page; a failed step fails the test.
  void start_and_install(const fs::path& folder) {
    driver_ = std::make_unique<Driver>();
    ASSERT_TRUE(start_signed_in(*driver_, session_, "demo_player", "VeldrinDemo2026"));
    ASSERT_TRUE(session_->click(session_->find_xpath(kGameButton)));
    // The button is drawn disabled before the page has asked for the installation and the
    // build, then replaced while it asks: only the enabled one is there to stay.
    const std::string install = session_->wait_for_xpath(
        button("Choose location & install") + "[not(@disabled)]", seconds(15));
    ASSERT_NE(install, "") << session_->page_text();
    ASSERT_TRUE(session_->click(install));
    ASSERT_TRUE(choose_folder(folder));
    ASSERT_NE(session_->wait_for_css(shown("READY"), seconds(60)), "")
        << "the install did not end ready; the page shows:\n"
        << session_->page_text();
  }

  const Session& session() const { return *session_; }
  bool save_window(const std::string& name) const {
    return save_launcher_window(*driver_, *session_, name);
  }

  void TearDown() override {
    if (session_) session_->end();
    driver_.reset();
    DemoReleaseTest::TearDown();
  }

 private:
  std::unique_ptr<Driver> driver_;
  std::optional<Session> session_;
};

// The installation made underneath the page, through its bridge.
using GameRecoveryWithoutPage = DemoReleaseTest;

constexpr const char* kHealthCheck =
    "//div[@class='game-info-row'][.//div[@class='game-info-label' and .='Health check']]"
    "//div[@class='game-info-value']";

TEST_F(GameRecovery, VerifyAfterARepairFindsTheMissingExecutable) {
  const fs::path folder = fresh_folder("veldrin-game");
  ASSERT_FALSE(folder.empty());
  ASSERT_NO_FATAL_FAILURE(start_and_install(folder));

  // The repair's READY payload stays behind in the page.
  record_shown_states(session());
  ASSERT_TRUE(session().click(session().find_xpath(button("Repair"))));
  ASSERT_TRUE(wait_until_ready_again(session(), seconds(60)))
      << recorded_shown_states(session()).dump() << "\n"
      << session().page_text();

  const fs::path executable = folder / release()["executable"].get<std::string>();
  ASSERT_TRUE(fs::remove(executable)) << executable;
  record_shown_states(session());
  ASSERT_TRUE(session().click(session().find_xpath(button("Verify"))));
  EXPECT_TRUE(wait_for_text(session(), ".game-state-label", "Repair required", seconds(15)))
      << session().page_text();
  EXPECT_NE(session().wait_for_xpath(button("Repair Veldrin"), seconds(5)), "");
  EXPECT_EQ(session().find_xpath(button("Play Veldrin")), "");
  EXPECT_EQ(recorded_shown_states(session()), Json::parse(R"(["BROKEN"])"));
  EXPECT_TRUE(save_window("game-broken-after-repair.png"));
}

TEST_F(GameRecovery, AMissingFolderOffersAFreshInstallThatWorks) {
  const fs::path gone = fresh_folder("veldrin-gone");
  const fs::path fresh = fresh_folder("veldrin-fresh");
  ASSERT_FALSE(gone.empty());
  ASSERT_FALSE(fresh.empty());
  ASSERT_NO_FATAL_FAILURE(start_and_install(gone));

  // The page does not know yet that the folder is gone: Repair, beside Play and Verify, is
  // refused, and the fresh install is offered beside it.
  constexpr const char* kRefused =
      "Unable to start repair. No repairable Veldrin installation was found.";
  fs::remove_all(gone);
  ASSERT_TRUE(session().click(session().find_xpath(button("Repair"))));
  EXPECT_TRUE(wait_for_text(session(), "[role='alert']", kRefused, seconds(15)))
      << session().page_text();
  EXPECT_NE(session().wait_for_xpath(button("Choose location & install"), seconds(5)), "")
      << session().page_text();
  EXPECT_TRUE(save_window("game-repair-refused-when-ready.png"));

  // Verify finds the folder missing: the install is the first action, and no repair that is
  // sure to fail is offered.
  ASSERT_TRUE(session().click(session().find_xpath(button("Verify"))));
  const std::string install = session().wait_for_xpath(
      button("Choose location & install") + "[contains(@class,'action-primary')]", seconds(15));
  ASSERT_NE(install, "") << session().page_text();
  EXPECT_TRUE(wait_for_text(session(), ".game-state-label", "Installation missing", seconds(5)))
      << session().page_text();
  EXPECT_EQ(session().inner_text(session().find_css(".game-status-text")),
            "The installation folder is missing. Choose a location to install Veldrin again.");
  EXPECT_EQ(session().find_xpath(button("Repair Veldrin")), "");
  EXPECT_EQ(session().find_xpath(button("Repair")), "");
  EXPECT_TRUE(save_window("game-folder-missing.png"));

  ASSERT_TRUE(session().click(install));
  ASSERT_TRUE(choose_folder(fresh));
  ASSERT_TRUE(wait_for_text(session(), ".game-state-label", "Ready to play", seconds(60)))
      << session().page_text();
  EXPECT_EQ(session().inner_text(session().find_xpath(kInstallLocation)), fresh.string());
  EXPECT_EQ(session().find_css("[role='alert']"), "");
  EXPECT_TRUE(fs::is_regular_file(fresh / release()["executable"].get<std::string>()));
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(save_window("game-installed-after-missing-folder.png"));
}

TEST_F(GameRecoveryWithoutPage, ACancelledRepairLeavesTheGoodInstallationToPlay) {
  StalledFileServer files;
  ASSERT_NE(files.port(), 0) << "the stalled file server did not start";
  const fs::path folder = fresh_folder("veldrin-game");
  ASSERT_FALSE(folder.empty());

  // The build published now is one whose download never ends, so a repair stays running until
  // it is cancelled; the demo release is installed underneath, before the game page asks.
  Json published = {{"game", files.release()}};
  ASSERT_EQ(http_request("POST", api().origin() + "/__control/game", &published).status, 200);
  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_signed_in(driver, session, "demo_player", "VeldrinDemo2026"));
  ASSERT_EQ(start_install(*session, folder.string(), release()), "started");
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (invoke(*session, "get_game_installation").find(R"("state":"READY")") ==
         std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << invoke(*session, "get_game_installation");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  ASSERT_TRUE(session->click(session->find_xpath(kGameButton)));
  ASSERT_TRUE(wait_for_text(*session, ".game-state-label", "Ready to play", seconds(15)))
      << session->page_text();
  ASSERT_NE(session->wait_for_xpath(button("Repair") + "[not(@disabled)]", seconds(15)), "")
      << session->page_text();
  record_shown_states(*session);
  ASSERT_TRUE(session->click(session->find_xpath(button("Repair"))));
  // The download has begun its file when the first report without a text of its own came.
  ASSERT_TRUE(
      wait_for_text(*session, ".game-status-text", "Downloading the release archive…", seconds(15)))
      << session->page_text();
  // The running repair speaks for itself, not the health answer from before it.
  EXPECT_EQ(session->inner_text(session->find_xpath(kHealthCheck)),
            "Checked again when the repair ends");
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-repair-downloading.png"));
  ASSERT_TRUE(session->click(session->find_xpath(button("Cancel"))));

  // The installation is as it was, and the page gives it back: Play, Verify and Repair.
  const std::string play =
      session->wait_for_xpath(button("Play Veldrin") + "[not(@disabled)]", seconds(20));
  ASSERT_NE(play, "") << recorded_shown_states(*session).dump() << "\n" << session->page_text();
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Ready to play", seconds(5)));
  EXPECT_EQ(recorded_shown_states(*session),
            Json::parse(R"(["DOWNLOADING", "CANCELLED", "READY"])"));
  EXPECT_NE(session->find_xpath(button("Verify")), "");
  EXPECT_NE(session->find_xpath(button("Repair")), "");
  EXPECT_EQ(session->find_xpath(button("Choose location & install")), "");
  EXPECT_EQ(session->inner_text(session->find_xpath(kInstallLocation)), folder.string());
  EXPECT_TRUE(fs::is_regular_file(folder / release()["executable"].get<std::string>()));
  EXPECT_TRUE(save_launcher_window(driver, *session, "game-repair-cancelled.png"));

  // And it plays.
  ASSERT_TRUE(session->click(play));
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Veldrin is running", seconds(20)))
      << session->page_text();
  TopWindow game = wait_for_window_titled("Veldrin", seconds(20));
  ASSERT_NE(game.id, 0u) << "no game window";
  EXPECT_EQ(kill(game.pid, SIGTERM), 0);
  EXPECT_TRUE(wait_for_text(*session, ".game-state-label", "Ready to play", seconds(20)));
  session->end();
}

}  // namespace
}  // namespace veldrin::e2e
