// The real launcher keeps a remembered sign-in through a start without its web API: the
// player signs in with "Remember me", the next start finds the local API down and opens the
// offline preview, whose sign-in screen says the service could not be reached while the
// keyring still holds the session, and the start after that, with the API back, shows the
// launcher without the form.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "launcher_fixture.h"
#include "local_api_process.h"
#include "webdriver_client.h"
#include "window_capture.h"

namespace veldrin::e2e {
namespace {

using std::chrono::seconds;

// Generous: the checklist and its fades take many times their usual second on a busy machine.
constexpr seconds kPageWait{60};

// The address the test build's page is built to call.
constexpr int kApiPort = 47810;

constexpr const char* kIdentifierField =
    "//label[.//*[normalize-space(.)='Username or email']]//input[@name='identifier']";
constexpr const char* kPasswordField = "input[name='password'][type='password']";
constexpr const char* kRememberMe =
    "//label[normalize-space(.)='Remember me']//input[@type='checkbox' and @name='rememberMe']";
constexpr const char* kSignIn = "//form//button[@type='submit' and normalize-space(.)='Sign in']";
constexpr const char* kOfflinePreview = "//button[normalize-space(.)='Open offline preview']";
constexpr const char* kShell = "nav[aria-label='Main navigation']";
constexpr const char* kUnreachable =
    "Veldrin Services could not be reached. Your saved session is kept for the next start.";

// The session's renewal token as Debian's secret-tool reads it from the keyring, or "".
std::string stored_refresh_token() {
  FILE* pipe = popen(
      "secret-tool lookup service 'Veldrin Launcher' username authenticated-session 2>/dev/null",
      "r");
  if (pipe == nullptr) return "";
  std::string secret;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) secret.append(buffer, n);
  pclose(pipe);
  Json parsed = Json::parse(secret, nullptr, false);
  if (!parsed.is_object() || !parsed["refreshToken"].is_string()) return "";
  return parsed["refreshToken"].get<std::string>();
}

// Deleting the session ends the launcher that the driver started.
bool launcher_ended(const Driver& driver) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (driver.launcher_pid() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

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
    std::string failure;
    std::optional<Session> session = Session::start(driver, &failure);
    ASSERT_TRUE(session) << failure;
    std::string identifier = session->wait_for_xpath(kIdentifierField, kPageWait);
    ASSERT_NE(identifier, "") << "no sign-in form; the page shows:\n" << session->page_text();
    ASSERT_TRUE(session->type(identifier, "demo_player"));
    ASSERT_TRUE(session->type(session->find_css(kPasswordField), "VeldrinDemo2026"));
    ASSERT_TRUE(session->click(session->find_xpath(kRememberMe)));
    ASSERT_TRUE(session->click(session->find_xpath(kSignIn)));
    ASSERT_NE(session->wait_for_css(kShell, kPageWait), "") << session->page_text();
    saved = stored_refresh_token();
    ASSERT_NE(saved, "") << "Remember me left no session in the keyring";
    session->end();
    ASSERT_TRUE(launcher_ended(driver));
    ASSERT_TRUE(driver.stop());
  }

  // The API is down: the checklist fails, and the offline preview's renewal reaches nothing.
  {
    Driver driver;
    std::string failure;
    std::optional<Session> session = Session::start(driver, &failure);
    ASSERT_TRUE(session) << failure;
    std::string preview = session->wait_for_xpath(kOfflinePreview, kPageWait);
    ASSERT_NE(preview, "") << "no offline preview; the page shows:\n" << session->page_text();
    ASSERT_TRUE(session->click(preview));
    ASSERT_NE(session->wait_for_xpath(kIdentifierField, kPageWait), "") << session->page_text();
    EXPECT_EQ(text_of(*session, "[role='alert']"), kUnreachable) << session->page_text();
    const std::filesystem::path shot =
        std::filesystem::path(VELDRIN_SCREENSHOTS) / "offline-start-sign-in.png";
    EXPECT_TRUE(save_window_of_process(driver.launcher_pid(), shot)) << shot;
    EXPECT_EQ(stored_refresh_token(), saved) << "the offline start deleted the saved session";
    session->end();
    ASSERT_TRUE(launcher_ended(driver));
    ASSERT_TRUE(driver.stop());
  }

  // The service is back: the saved session renews without the form.
  LocalApiProcess api(VELDRIN_SOURCE_DIR, kApiPort, arguments);
  ASSERT_EQ(api.failure(), "");
  Driver driver;
  std::string failure;
  std::optional<Session> session = Session::start(driver, &failure);
  ASSERT_TRUE(session) << failure;
  ASSERT_NE(session->wait_for_css(kShell, kPageWait), "")
      << "no launcher shell with the service back; the page shows:\n"
      << session->page_text();
  EXPECT_EQ(text_of(*session, ".user-display-name"), "Demo Player");
  const std::string renewed = stored_refresh_token();
  EXPECT_NE(renewed, "");
  EXPECT_NE(renewed, saved);
  session->end();
  EXPECT_TRUE(launcher_ended(driver));
}

}  // namespace
}  // namespace veldrin::e2e
