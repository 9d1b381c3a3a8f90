// The automation build started by WebKitWebDriver answers "launcher_health" from its page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

TEST(WebDriver, DrivesTheLauncherPageAndGetsItsHealth) {
  if (std::string missing = missing_desktop(); !missing.empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << missing << " under CI";
    GTEST_SKIP() << missing;
  }

  // The launcher started by the driver inherits a private home.
  char pattern[] = "/tmp/veldrin-e2e-XXXXXX";
  std::string home = mkdtemp(pattern);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);

  struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() { std::filesystem::remove_all(path); }
  } removed{home};  // after the driver and the launcher have gone

  Driver driver;
  ASSERT_TRUE(driver.ready()) << "the driver did not come up";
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
