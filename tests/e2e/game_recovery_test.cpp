// The real launcher when an installation goes bad after the page installed it: a repair
// through the page, then the game's executable removed and Verify, says "Repair required"
// (never "Ready to play"); with the whole folder gone the repair is refused, and the fresh
// install offered beside it puts the game into a new folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "game_page.h"
#include "launcher_page.h"
#include "webdriver_client.h"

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

TEST_F(GameRecovery, ARefusedRepairOffersAFreshInstallThatWorks) {
  const fs::path gone = fresh_folder("veldrin-gone");
  const fs::path fresh = fresh_folder("veldrin-fresh");
  ASSERT_FALSE(gone.empty());
  ASSERT_FALSE(fresh.empty());
  ASSERT_NO_FATAL_FAILURE(start_and_install(gone));

  // The page does not know yet that the folder is gone: Repair, beside Play and Verify, is
  // refused, and so it is again once Verify has found the installation broken; the fresh
  // install stays offered beside it.
  constexpr const char* kRefused =
      "Unable to start repair. No repairable Veldrin installation was found.";
  fs::remove_all(gone);
  ASSERT_TRUE(session().click(session().find_xpath(button("Repair"))));
  EXPECT_TRUE(wait_for_text(session(), "[role='alert']", kRefused, seconds(15)))
      << session().page_text();
  EXPECT_NE(session().wait_for_xpath(button("Choose location & install"), seconds(5)), "")
      << session().page_text();
  EXPECT_TRUE(save_window("game-repair-refused-when-ready.png"));

  ASSERT_TRUE(session().click(session().find_xpath(button("Verify"))));
  ASSERT_NE(session().wait_for_xpath(button("Repair Veldrin"), seconds(15)), "")
      << session().page_text();
  ASSERT_TRUE(session().click(session().find_xpath(button("Repair Veldrin"))));
  EXPECT_TRUE(wait_for_text(session(), "[role='alert']", kRefused, seconds(15)))
      << session().page_text();
  const std::string install =
      session().wait_for_xpath(button("Choose location & install"), seconds(5));
  ASSERT_NE(install, "") << session().page_text();
  EXPECT_TRUE(wait_for_text(session(), ".game-state-label", "Repair required", seconds(5)));
  EXPECT_TRUE(save_window("game-repair-refused.png"));

  ASSERT_TRUE(session().click(install));
  ASSERT_TRUE(choose_folder(fresh));
  ASSERT_TRUE(wait_for_text(session(), ".game-state-label", "Ready to play", seconds(60)))
      << session().page_text();
  EXPECT_EQ(session().inner_text(session().find_xpath(kInstallLocation)), fresh.string());
  EXPECT_EQ(session().find_css("[role='alert']"), "");
  EXPECT_TRUE(fs::is_regular_file(fresh / release()["executable"].get<std::string>()));
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(save_window("game-installed-after-refused-repair.png"));
}

}  // namespace
}  // namespace veldrin::e2e
