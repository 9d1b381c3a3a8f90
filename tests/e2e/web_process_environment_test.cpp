// The launcher turns WebKit's DMA-BUF renderer off for its web processes unless the user chose
// otherwise: the web process's own environment shows which value it runs with.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher_fixture.h"
#include "launcher_session.h"
#include "support/read_file.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

constexpr const char* kVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

using testing::read_file;

// The processes below root, by /proc's parent links.
std::vector<int> descendants(int root) {
  std::vector<std::pair<int, int>> links;  // child, parent
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    links.emplace_back(std::stoi(name), parent);
  }
  std::set<int> found{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [child, parent] : links)
      if (found.count(parent) != 0 && found.insert(child).second) grew = true;
  }
  found.erase(root);
  return {found.begin(), found.end()};
}

// The variable's value in the launcher's first web process, or nothing when it is unset
// there; `seen` tells whether a web process was found at all.
std::optional<std::string> web_process_value(int launcher, bool* seen) {
  *seen = false;
  for (int pid : descendants(launcher)) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    if (read_file(proc / "comm").rfind("WebKitWebProces", 0) != 0) continue;
    *seen = true;
    const std::string environment = read_file(proc / "environ");
    const std::string prefix = std::string(kVariable) + "=";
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

class WebProcessEnvironment : public LauncherTest,
                              public ::testing::WithParamInterface<const char*> {};

// nullptr: the user left it unset.
TEST_P(WebProcessEnvironment, RunsWithTheRendererOffUnlessTheUserChose) {
  const char* chosen = GetParam();
  if (chosen == nullptr)
    unsetenv(kVariable);
  else
    setenv(kVariable, chosen, 1);
  Driver driver;
  std::optional<Session> session;
  const ::testing::AssertionResult started = start_session(driver, session);
  unsetenv(kVariable);
  ASSERT_TRUE(started);

  bool seen = false;
  std::optional<std::string> value = web_process_value(driver.launcher_pid(), &seen);
  ASSERT_TRUE(seen) << "no web process below the launcher";
  EXPECT_EQ(value, std::optional<std::string>(chosen == nullptr ? "1" : chosen));
  session->end();
}

INSTANTIATE_TEST_SUITE_P(Choices, WebProcessEnvironment, ::testing::Values(nullptr, "0"),
                         [](const auto& info) {
                           return info.param == nullptr ? "Unset" : "UserValue";
                         });

}  // namespace
}  // namespace veldrin::e2e
