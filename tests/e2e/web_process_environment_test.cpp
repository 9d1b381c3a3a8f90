// The launcher starts its web processes with WebKit's DMA-BUF renderer off and JavaScriptCore
// without its optimizing tiers, unless the user chose otherwise: the web process's own
// environment shows which values it runs with.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "launcher_session.h"
#include "support/processes.h"
#include "support/read_file.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

struct Choice {
  const char* variable;
  const char* launcher_value;  // what the launcher sets when the user set nothing
  const char* user_value;      // a user's own choice, which must reach the web process as is
};
// The user's DMA-BUF value is another one that keeps the renderer off: "0" would turn it on,
// and without GPU buffers under the test display the web process may die at its start.
constexpr Choice kChoices[] = {
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1", "yes"},
    {"JSC_useDFGJIT", "false", "true"},
};

using testing::read_file;

// The variable's value in the launcher's first web process, or nothing when it is unset
// there; `seen` tells whether a web process was found at all.
std::optional<std::string> web_process_value(int launcher, const char* variable, bool* seen) {
  *seen = false;
  for (const testing::ProcessEntry& process : testing::descendants(launcher)) {
    if (process.name.rfind("WebKitWebProces", 0) != 0) continue;
    const std::filesystem::path proc = "/proc/" + std::to_string(process.pid);
    *seen = true;
    const std::string environment = read_file(proc / "environ");
    const std::string prefix = std::string(variable) + "=";
    for (std::size_t at = 0; at < environment.size();) {
      const std::size_t end = environment.find('\0', at);
      const std::string entry = environment.substr(at, end - at);
      if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// true: the user set each variable to a value of their own; false: the user set none.
class WebProcessEnvironment : public LauncherTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WebProcessEnvironment, RunsWithTheLaunchersChoicesUnlessTheUserChose) {
  const bool user_chose = GetParam();
  for (const Choice& choice : kChoices) {
    if (user_chose)
      setenv(choice.variable, choice.user_value, 1);
    else
      unsetenv(choice.variable);
  }
  Driver driver;
  std::optional<Session> session;
  const ::testing::AssertionResult started = start_session(driver, session);
  for (const Choice& choice : kChoices) unsetenv(choice.variable);
  ASSERT_TRUE(started);

  for (const Choice& choice : kChoices) {
    bool seen = false;
    std::optional<std::string> value =
        web_process_value(driver.launcher_pid(), choice.variable, &seen);
    ASSERT_TRUE(seen) << "no web process below the launcher";
    EXPECT_EQ(value,
              std::optional<std::string>(user_chose ? choice.user_value : choice.launcher_value))
        << choice.variable;
  }
  session->end();
}

INSTANTIATE_TEST_SUITE_P(Choices, WebProcessEnvironment, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UserValue" : "Unset"; });

}  // namespace
}  // namespace veldrin::e2e
