// The automation build started by WebKitWebDriver answers "launcher_health" from its page.
#include <gtest/gtest.h>

#include <string>

#include "support/private_bus.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

TEST(WebDriver, DrivesTheLauncherPageAndGetsItsHealth) {
  if (std::string missing = missing_desktop(); !missing.empty()) {
    if (testing::running_under_ci()) FAIL() << missing << " under CI";
    GTEST_SKIP() << missing;
  }
  // The launcher started by the driver inherits a private home and bus, whose keyring answers
  // the page's session check instead of one that the desktop's bus would start in the real home.
  std::string error;
  if (!testing::start_private_keyring(&error)) {
    if (testing::running_under_ci()) FAIL() << "keyring: " << error;
    GTEST_SKIP() << "keyring: " << error;
  }

  Driver driver;
  std::string failure;
  std::optional<Session> session = Session::start(driver, &failure);
  ASSERT_TRUE(session) << failure;

  Json script = {
      {"script",
       "const done = arguments[arguments.length - 1];"
       "window.__VELDRIN_HOST__.invoke('launcher_health').then(done, (e) => done({rejected: e}));"},
      {"args", Json::array()}};
  Reply health = session->command("POST", "/execute/async", &script);
  EXPECT_EQ(health.status, 200) << health.body.dump();
  // The driver writes the page's object anew, so compare without key order.
  EXPECT_EQ(nlohmann::json::parse(health.body["value"].dump()),
            nlohmann::json::parse(R"({"native_services_ready":true,"phase":1})"))
      << health.body.dump();

  session->end();
}

}  // namespace
}  // namespace veldrin::e2e
