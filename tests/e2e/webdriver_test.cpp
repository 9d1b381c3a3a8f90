// The automation build started by WebKitWebDriver answers "launcher_health" from its page.
#include <gtest/gtest.h>

#include <string>

#include "launcher_fixture.h"
#include "launcher_session.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

using WebDriver = LauncherTest;

TEST_F(WebDriver, DrivesTheLauncherPageAndGetsItsHealth) {
  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_session(driver, session));

  const Json health = run_async(
      *session,
      "const done = arguments[arguments.length - 1];"
      "window.__VELDRIN_HOST__.invoke('launcher_health').then(done, (e) => done({rejected: e}));");
  // The driver writes the page's object anew, so compare without key order.
  EXPECT_EQ(nlohmann::json::parse(health.dump()),
            nlohmann::json::parse(R"({"native_services_ready":true,"phase":1})"));

  session->end();
}

}  // namespace
}  // namespace veldrin::e2e
