// The real launcher on the local web API: after the start-up checklist the page's sign-in
// form signs the demo player in with "Remember me", the renewal token lands in the Secret
// Service, and the next start renews it and shows the launcher without the form. The page
// reaches the API from its veldrin:// origin, so this also proves the API's CORS answer and
// the page's Content-Security-Policy let it through.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "launcher_fixture.h"
#include "launcher_session.h"
#include "local_api_process.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

using std::chrono::seconds;

constexpr const char* kPageOrigin = "veldrin://localhost";

// The identifier field by its visible label.
constexpr const char* kLabelledIdentifier =
    "//label[.//*[normalize-space(.)='Username or email']]//input[@name='identifier']";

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
    std::optional<Session> session;
    ASSERT_TRUE(start_session(driver, session));

    // The checklist asks the API first, across origins, and ends on the form: nothing saved.
    std::string identifier = session->wait_for_xpath(kLabelledIdentifier, seconds(30));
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
    EXPECT_TRUE(save_launcher_window(driver, *session, "sign-in-form.png"));
    ASSERT_TRUE(session->click(submit));

    std::string shell = session->wait_for_css(kShell, seconds(15));
    ASSERT_NE(shell, "") << "no launcher shell after signing in; the page shows:\n"
                         << session->page_text();
    EXPECT_EQ(session->inner_text(session->find_css(".user-display-name")), "Demo Player");
    EXPECT_TRUE(save_launcher_window(driver, *session, "shell.png"));

    Json logins = requests_to(api_requests(api), 0, "POST", "/api/auth/login");
    ASSERT_EQ(logins.size(), 1u) << logins.dump();
    EXPECT_EQ(logins[0]["headers"]["origin"], kPageOrigin);
    EXPECT_EQ(logins[0]["body"]["identifier"], "demo_player");
    EXPECT_EQ(logins[0]["body"]["password"], "VeldrinDemo2026");
    EXPECT_EQ(logins[0]["body"]["rememberMe"], true);

    first_token = stored_refresh_token();
    ASSERT_NE(first_token, "") << "Remember me left no session in the keyring";

    session->end();
    ASSERT_TRUE(driver.launcher_ended()) << "the first launcher outlived its session";
    ASSERT_TRUE(driver.stop());
  }

  const size_t seen_before_restart = api_requests(api).size();
  {
    Driver driver;
    std::optional<Session> session;
    ASSERT_TRUE(start_session(driver, session));

    std::string shell = session->wait_for_css(kShell, seconds(30));
    ASSERT_NE(shell, "") << "no launcher shell at the second start; the page shows:\n"
                         << session->page_text();
    EXPECT_EQ(session->inner_text(session->find_css(".user-display-name")), "Demo Player");
    EXPECT_TRUE(save_launcher_window(driver, *session, "shell-after-restart.png"));
    session->end();
    EXPECT_TRUE(driver.launcher_ended()) << "the second launcher outlived its session";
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
