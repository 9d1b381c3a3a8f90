// The automation build started by WebKitWebDriver answers "launcher_health" from its page.
#include <gtest/gtest.h>

#include <string>

#include "launcher_fixture.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

using WebDriver = LauncherTest;

TEST_F(WebDriver, DrivesTheLauncherPageAndGetsItsHealth) {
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
