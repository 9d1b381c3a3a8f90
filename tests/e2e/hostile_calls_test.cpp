// Hostile calls through the real window: what a broken or malicious page could send through
// the bridge, from values JSON cannot carry to thousands of calls at once, and an event flood
// from the download's worker thread fanned out to thousands of listeners. Each call gets a
// clear refusal (or its normal answer when it is valid), and the launcher stays up and
// answers. bench/hostile_calls/run measures its memory around the same calls.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_calls.h"
#include "launcher_page.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadable = "The launcher could not read the call.";

using HostileCalls = DemoReleaseTest;

TEST_F(HostileCalls, AreRefusedClearlyAndLeaveTheLauncherUpAndAnswering) {
  const Json& release = this->release();
  ASSERT_TRUE(release.is_object());

  const fs::path folder = fresh_folder("veldrin-hostile");
  ASSERT_FALSE(folder.empty());

  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_session(driver, session));
  Json timeouts = {{"script", 300000}};
  ASSERT_EQ(session->command("POST", "/timeouts", &timeouts).status, 200);
  ASSERT_NE(session->wait_for_css(kIdentifierField, std::chrono::seconds(30)), "")
      << session->page_text();
  const int launcher = driver.launcher_pid();
  ASSERT_GT(launcher, 0);
  Json results = run_hostile_cases(*session, release);
  ASSERT_TRUE(results.is_object()) << results.dump();
  const std::string repair_frame = "invalid args `game` for command `start_game_repair`: ";
  const std::string session_frame = "invalid args `session` for command `store_auth_session`: ";
  const std::string health = R"({"native_services_ready":true,"phase":1})";
  const std::string unreadable_envelope =
      R"({"ok":false,"error":")" + std::string(kUnreadable) + R"("})";
  struct Expected {
    const char* name;
    const char* kind;
    std::string value;    // exact, or the start when prefix is set
    bool prefix = false;  // then the value must also end with `end`
    std::string end = "";
  };
  const std::vector<Expected> table = {
      {"tenMegabyteToken", "rejected", "Unable to save secure session"},
      {"tenMegabytePath", "rejected", "The installation folder could not be created."},
      {"tenMegabyteName", "rejected", "Command aaaa", true},
      {"loneSurrogateValue", "rejected", kUnreadable},
      {"loneSurrogateName", "rejected", kUnreadable},
      {"pastTwoToThe64", "rejected", repair_frame + "invalid type: floating point", true},
      {"nestedPastTheLimit", "rejected", kUnreadable},
      {"nestedPastTheStack", "rejected", "RangeError", true},
      {"cyclicArguments", "rejected", "TypeError", true},
      {"functionValue", "rejected",
       session_frame + "command store_auth_session missing required key session"},
      {"undefinedValue", "rejected",
       session_frame + "command store_auth_session missing required key session"},
      {"functionAsArguments", "resolved", health},
      {"bigIntValue", "rejected", "TypeError", true},
      {"rawBrokenJson", "resolved", unreadable_envelope},
      {"rawNotText", "resolved", unreadable_envelope},
      {"rawNumber", "resolved", unreadable_envelope},
      {"rawBytesNotText", "resolved", unreadable_envelope},
      {"rawOverflowingNumber", "resolved", unreadable_envelope},
      {"rawValid", "resolved", R"({"ok":true,"value":)" + health + "}"},
  };
  for (const Expected& expected : table) {
    const Json& got = results[expected.name];
    EXPECT_EQ(got["kind"], expected.kind) << expected.name << ": " << got.dump();
    const std::string value = got["value"].is_string() ? got["value"].get<std::string>() : "";
    if (expected.prefix) {
      EXPECT_TRUE(value.starts_with(expected.value)) << expected.name << ": " << got.dump();
    } else {
      EXPECT_EQ(value, expected.value) << expected.name << ": " << got.dump();
    }
  }
  // The unknown name comes back whole in the host's sentence.
  EXPECT_EQ(results["tenMegabyteName"]["length"], 10 * 1024 * 1024 + 18);

  Json in_flight = run_calls_in_flight(*session);
  EXPECT_EQ(in_flight["once"], 5000) << in_flight.dump();
  EXPECT_EQ(in_flight["outcomes"].size(), 5u) << "one outcome per command: " << in_flight.dump();

  constexpr int kListeners = 2000;
  const fs::path install_folder = folder / "Veldrin";
  Json flood = run_event_flood(*session, release, install_folder.string(), kListeners);
  EXPECT_EQ(flood["started"], "started") << flood.dump();
  ASSERT_EQ(flood["sequences"].size(), 1u) << "every listener saw the same: " << flood.dump();
  const std::string states = flood["sequences"].begin().key();
  EXPECT_EQ(flood["sequences"].begin().value(), kListeners);
  EXPECT_TRUE(states.ends_with("READY")) << states;

  // Still up, still the same process, still answering.
  Json after = run_async(*session,
                         "const done = arguments[arguments.length - 1];"
                         "window.__VELDRIN_HOST__.invoke('launcher_health').then(done, done);");
  EXPECT_EQ(nlohmann::json::parse(after.dump()), nlohmann::json::parse(health));
  EXPECT_EQ(driver.launcher_pid(), launcher);
  session->end();
}

}  // namespace
}  // namespace veldrin::e2e
