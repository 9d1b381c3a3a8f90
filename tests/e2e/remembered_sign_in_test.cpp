// The real launcher on the local web API: after the start-up checklist the page's sign-in
// form signs the demo player in with "Remember me", the renewal token lands in the Secret
// Service, and the next start renews it and shows the launcher without the form. The page
// reaches the API from its veldrin:// origin, so this also proves the API's CORS answer and
// the page's Content-Security-Policy let it through.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "launcher_fixture.h"
#include "local_api_process.h"
#include "webdriver_client.h"
#include "window_capture.h"

namespace veldrin::e2e {
namespace {

using std::chrono::seconds;

// The address the test build's page is built to call.
constexpr int kApiPort = 47810;
constexpr const char* kPageOrigin = "veldrin://localhost";

constexpr const char* kIdentifierField =
    "//label[.//*[normalize-space(.)='Username or email']]//input[@name='identifier']";
constexpr const char* kPasswordField = "input[name='password'][type='password']";
constexpr const char* kRememberMe =
    "//label[normalize-space(.)='Remember me']//input[@type='checkbox' and @name='rememberMe']";
constexpr const char* kSignIn = "//form//button[@type='submit' and normalize-space(.)='Sign in']";
constexpr const char* kShell = "nav[aria-label='Main navigation']";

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
  if (!parsed.is_object() || parsed.size() != 1 || !parsed["refreshToken"].is_string()) return "";
  return parsed["refreshToken"].get<std::string>();
}

// Every API request the local API has seen so far, in order.
Json api_requests(const LocalApiProcess& api) {
  Json requests = http_request("GET", api.origin() + "/__control/requests").body["data"];
  return requests.is_array() ? requests : Json::array();
}

// The requests from the given index on whose method and path match.
Json requests_to(const Json& requests, size_t from, const std::string& method,
                 const std::string& path) {
  Json matching = Json::array();
  for (size_t i = from; i < requests.size(); ++i) {
    if (requests[i]["method"] == method && requests[i]["path"] == path) {
      matching.push_back(requests[i]);
    }
  }
  return matching;
}

Reply renew(const LocalApiProcess& api, const std::string& token) {
  Json body = {{"refreshToken", token}, {"launcherVersion", "0.1.7"}, {"platform", "windows"}};
  return http_request("POST", api.origin() + "/api/auth/refresh", &body);
}

// Waits for the page's finite animations (screen fades, the form's entry) to end; the
// endless spinners do not count.
void wait_until_still(const Session& session) {
  Json script = {{"script",
                  "return document.getAnimations().filter((a) => a.playState === 'running' &&"
                  " a.effect.getTiming().iterations !== Infinity).length;"},
                 {"args", Json::array()}};
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (session.command("POST", "/execute/sync", &script).body["value"] == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Deleting the session ends the launcher that the driver started, which the page cannot quit
// (quitting is the tray's).
bool launcher_ended(const Driver& driver) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (driver.launcher_pid() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void save_screenshot(const Driver& driver, const Session& session, const char* name) {
  wait_until_still(session);
  const std::filesystem::path file = std::filesystem::path(VELDRIN_SCREENSHOTS) / name;
  EXPECT_TRUE(save_window_of_process(driver.launcher_pid(), file)) << file;
}

using RememberedSignIn = LauncherTest;

TEST_F(RememberedSignIn, SignsInThroughTheFormAndTheNextStartRenewsTheSavedSession) {
  LocalApiProcess api(VELDRIN_SOURCE_DIR, kApiPort);
  ASSERT_EQ(api.failure(), "");
  // Forget the start-up probes, so that the record holds the page's requests only.
  ASSERT_EQ(http_request("POST", api.origin() + "/__control/reset").status, 200);
  ASSERT_EQ(stored_refresh_token(), "") << "the keyring starts without a session";

  std::string first_token;
  {
    Driver driver;
    std::string failure;
    std::optional<Session> session = Session::start(driver, &failure);
    ASSERT_TRUE(session) << failure;

    // The checklist asks the API first, across origins, and ends on the form: nothing saved.
    std::string identifier = session->wait_for_xpath(kIdentifierField, seconds(30));
    ASSERT_NE(identifier, "") << "no sign-in form; the page shows:\n" << session->page_text();
    Json requests = api_requests(api);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0]["path"], "/api/health") << requests.dump();
    EXPECT_EQ(requests[0]["headers"]["origin"], kPageOrigin) << requests[0].dump();
    EXPECT_TRUE(requests_to(requests, 0, "POST", "/api/auth/refresh").empty());

    std::string password = session->find_css(kPasswordField);
    std::string remember = session->find_xpath(kRememberMe);
    std::string submit = session->find_xpath(kSignIn);
    ASSERT_NE(password, "");
    ASSERT_NE(remember, "");
    ASSERT_NE(submit, "");
    ASSERT_TRUE(session->type(identifier, "demo_player"));
    ASSERT_TRUE(session->type(password, "VeldrinDemo2026"));
    ASSERT_FALSE(session->selected(remember));
    ASSERT_TRUE(session->click(remember));
    EXPECT_TRUE(session->selected(remember));
    save_screenshot(driver, *session, "sign-in-form.png");
    ASSERT_TRUE(session->click(submit));

    std::string shell = session->wait_for_css(kShell, seconds(15));
    ASSERT_NE(shell, "") << "no launcher shell after signing in; the page shows:\n"
                         << session->page_text();
    EXPECT_EQ(session->inner_text(session->find_css(".user-display-name")), "Demo Player");
    save_screenshot(driver, *session, "shell.png");

    Json logins = requests_to(api_requests(api), 0, "POST", "/api/auth/login");
    ASSERT_EQ(logins.size(), 1u) << logins.dump();
    EXPECT_EQ(logins[0]["headers"]["origin"], kPageOrigin);
    EXPECT_EQ(logins[0]["body"]["identifier"], "demo_player");
    EXPECT_EQ(logins[0]["body"]["password"], "VeldrinDemo2026");
    EXPECT_EQ(logins[0]["body"]["rememberMe"], true);

    first_token = stored_refresh_token();
    ASSERT_NE(first_token, "") << "Remember me left no session in the keyring";

    session->end();
    ASSERT_TRUE(launcher_ended(driver)) << "the first launcher outlived its session";
    ASSERT_TRUE(driver.stop());
  }

  const size_t seen_before_restart = api_requests(api).size();
  {
    Driver driver;
    std::string failure;
    std::optional<Session> session = Session::start(driver, &failure);
    ASSERT_TRUE(session) << failure;

    std::string shell = session->wait_for_css(kShell, seconds(30));
    ASSERT_NE(shell, "") << "no launcher shell at the second start; the page shows:\n"
                         << session->page_text();
    EXPECT_EQ(session->inner_text(session->find_css(".user-display-name")), "Demo Player");
    save_screenshot(driver, *session, "shell-after-restart.png");
    session->end();
    EXPECT_TRUE(launcher_ended(driver)) << "the second launcher outlived its session";
  }

  // The saved token went to the API once, and the rotated one replaced it in the keyring.
  Json requests = api_requests(api);
  EXPECT_TRUE(requests_to(requests, seen_before_restart, "POST", "/api/auth/login").empty());
  Json renewals = requests_to(requests, seen_before_restart, "POST", "/api/auth/refresh");
  ASSERT_EQ(renewals.size(), 1u) << renewals.dump();
  EXPECT_EQ(renewals[0]["body"]["refreshToken"], first_token);
  EXPECT_EQ(renewals[0]["headers"]["origin"], kPageOrigin);
  const std::string second_token = stored_refresh_token();
  ASSERT_NE(second_token, "");
  EXPECT_NE(second_token, first_token);

  // Both were the API's own: the first is spent, the second renews.
  EXPECT_EQ(renew(api, first_token).status, 401);
  Reply renewed = renew(api, second_token);
  EXPECT_EQ(renewed.status, 200) << renewed.body.dump();
  EXPECT_EQ(renewed.body["data"]["user"]["displayName"], "Demo Player");
}

}  // namespace
}  // namespace veldrin::e2e
