// The real launcher keeps a remembered sign-in through a start without its web API: the
// player signs in with "Remember me", the next start finds the local API down and opens the
// offline preview, whose sign-in screen says the service could not be reached while the
// keyring still holds the session, and the start after that, with the API back, shows the
// launcher without the form.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "launcher_fixture.h"
#include "launcher_session.h"
#include "local_api_process.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

using std::chrono::seconds;

// Generous: the checklist and its fades take many times their usual second on a busy machine.
constexpr seconds kPageWait{60};

constexpr const char* kOfflinePreview = "//button[normalize-space(.)='Open offline preview']";
constexpr const char* kUnreachable =
    "Veldrin Services could not be reached. Your saved session is kept for the next start.";

std::string text_of(const Session& session, const std::string& selector) {
  const std::string element = session.find_css(selector);
  return element.empty() ? "" : session.inner_text(element);
}

using OfflineStart = LauncherTest;

TEST_F(OfflineStart, KeepsTheRememberedSignInUntilTheServiceIsBack) {
  const std::filesystem::path folder = fresh_folder("veldrin-offline-start");
  ASSERT_FALSE(folder.empty());
  // The API keeps its sessions in this file, so the token it issued renews after a restart.
  const std::vector<std::string> arguments = {"--state-file", (folder / "state.json").string()};
  ASSERT_EQ(stored_refresh_token(), "") << "the keyring starts without a session";

  std::string saved;
  {
    LocalApiProcess api(VELDRIN_SOURCE_DIR, kApiPort, arguments);
    ASSERT_EQ(api.failure(), "");
    Driver driver;
    std::optional<Session> session;
    ASSERT_TRUE(start_session(driver, session));
    ASSERT_EQ(sign_in_remembered(*session, "demo_player", "VeldrinDemo2026"), "");
    saved = stored_refresh_token();
    ASSERT_NE(saved, "") << "Remember me left no session in the keyring";
    session->end();
    ASSERT_TRUE(driver.launcher_ended());
    ASSERT_TRUE(driver.stop());
  }

  // The API is down: the checklist fails, and the offline preview's renewal reaches nothing.
  {
    Driver driver;
    std::optional<Session> session;
    ASSERT_TRUE(start_session(driver, session));
    std::string preview = session->wait_for_xpath(kOfflinePreview, kPageWait);
    ASSERT_NE(preview, "") << "no offline preview; the page shows:\n" << session->page_text();
    ASSERT_TRUE(session->click(preview));
    ASSERT_NE(session->wait_for_css(kIdentifierField, kPageWait), "") << session->page_text();
    EXPECT_EQ(text_of(*session, "[role='alert']"), kUnreachable) << session->page_text();
    EXPECT_TRUE(save_launcher_window(driver, *session, "offline-start-sign-in.png"));
    EXPECT_EQ(stored_refresh_token(), saved) << "the offline start deleted the saved session";
    session->end();
    ASSERT_TRUE(driver.launcher_ended());
    ASSERT_TRUE(driver.stop());
  }

  // The service is back: the saved session renews without the form.
  LocalApiProcess api(VELDRIN_SOURCE_DIR, kApiPort, arguments);
  ASSERT_EQ(api.failure(), "");
  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_session(driver, session));
  ASSERT_NE(session->wait_for_css(kShell, kPageWait), "")
      << "no launcher shell with the service back; the page shows:\n"
      << session->page_text();
  EXPECT_EQ(text_of(*session, ".user-display-name"), "Demo Player");
  const std::string renewed = stored_refresh_token();
  EXPECT_NE(renewed, "");
  EXPECT_NE(renewed, saved);
  session->end();
  EXPECT_TRUE(driver.launcher_ended());
}

}  // namespace
}  // namespace veldrin::e2e
