#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_names.h"
#include "commands/dispatcher.h"
#include "support/fake_app.h"

namespace veldrin::commands {
namespace {

using testing::FakeApp;
using testing::make_invocation;

struct Answer {
  bool handled;
  std::optional<host::InvokeOutcome> outcome;
};

Answer call(FakeApp& app, std::string name, host::InvokeArguments arguments = Json::object()) {
  Answer answer;
  answer.handled = dispatch_command(
      make_invocation(app, std::move(name), std::move(arguments), &answer.outcome));
  return answer;
}

TEST(CommandNames, MatchesEachNameAndNoNearMiss) {
  const std::vector<std::string> names = {"launch_game",
                                          "desktop_show",
                                          "desktop_hide",
                                          "desktop_quit",
                                          "launcher_health",
                                          "desktop_minimize",
                                          "read_auth_session",
                                          "start_game_repair",
                                          "store_auth_session",
                                          "clear_auth_session",
                                          "start_game_install",
                                          "pause_game_download",
                                          "resume_game_download",
                                          "cancel_game_download",
                                          "get_game_installation",
                                          "check_launcher_update",
                                          "desktop_start_dragging",
                                          "desktop_tray_available",
                                          "desktop_toggle_maximize",
                                          "install_launcher_update",
                                          "validate_game_installation"};
  for (const auto& name : names) {
    auto command = match_command(name);
    ASSERT_TRUE(command) << name;
    EXPECT_EQ(command_name(*command), name);
  }
  for (const char* other : {"Launch_game", "launch_game ", "launch_gam", "", "plugin:event|listen",
                            "desktop_shows", "validate_game_installation_", "xxxxxxxxxxxxx"}) {
    EXPECT_FALSE(match_command(other)) << other;
  }
}

TEST(Dispatcher, UnknownNameIsLeftToTheHostUnanswered) {
  FakeApp app;
  Answer answer = call(app, "Launch_game");
  EXPECT_FALSE(answer.handled);
  EXPECT_FALSE(answer.outcome);
}

TEST(Dispatcher, HealthIsConstantWhateverTheArguments) {
  FakeApp app;
  for (host::InvokeArguments arguments :
       {host::InvokeArguments(Json::object()), host::InvokeArguments(Json::parse(R"({"x":1})")),
        host::InvokeArguments(std::vector<std::uint8_t>{1, 2})}) {
    Answer answer = call(app, "launcher_health", arguments);
    ASSERT_TRUE(answer.outcome);
    EXPECT_TRUE(answer.outcome->ok);
    EXPECT_EQ(answer.outcome->json, R"({"native_services_ready":true,"phase":1})");
  }
}

TEST(Dispatcher, ArgumentErrorsUseTheHostFrame) {
  struct Row {
    const char* command;
    host::InvokeArguments arguments;
    const char* error;
  };
  const std::vector<Row> rows = {
      {"start_game_install", Json::parse(R"({"game":{}})"),
       "invalid args `installPath` for command `start_game_install`: command start_game_install "
       "missing required key installPath"},
      {"start_game_install", Json::parse(R"({"installPath":5,"game":{}})"),
       "invalid args `installPath` for command `start_game_install`: invalid type: integer `5`, "
       "expected a string"},
      {"start_game_install", Json::parse(R"({"installPath":"/x"})"),
       "invalid args `game` for command `start_game_install`: command start_game_install missing "
       "required key game"},
      {"start_game_install", std::vector<std::uint8_t>{0},
       "invalid args `installPath` for command `start_game_install`: command start_game_install "
       "expected a value for key installPath but the IPC call used a bytes payload"},
      {"start_game_repair", Json::parse(R"({"game":{"version":"1"}})"),
       "invalid args `game` for command `start_game_repair`: missing field `downloadUrl`"},
      {"start_game_repair", Json::parse(R"({"game":["1","u",-1,"s","e"]})"),
       "invalid args `game` for command `start_game_repair`: invalid value: integer `-1`, "
       "expected u64"},
      // "-0" is a signed zero to the parser, and still a u64: the next field is the fault.
      {"start_game_repair", Json::parse(R"({"game":["1","u",-0,5,"e"]})"),
       "invalid args `game` for command `start_game_repair`: invalid type: integer `5`, "
       "expected a string"},
      {"start_game_repair", Json::parse(R"({"game":["1","u"]})"),
       "invalid args `game` for command `start_game_repair`: invalid length 2, expected struct "
       "RemoteGameVersion with 5 elements"},
      {"store_auth_session", Json::parse(R"({"session":["t","u"]})"),
       "invalid args `session` for command `store_auth_session`: invalid length 2, expected "
       "fewer elements in array"},
      {"store_auth_session", Json::parse(R"({"session":{"refreshToken":1.5}})"),
       "invalid args `session` for command `store_auth_session`: invalid type: floating point "
       "`1.5`, expected a string"},
      {"store_auth_session", Json::parse(R"({"session":null})"),
       "invalid args `session` for command `store_auth_session`: invalid type: null, expected "
       "struct StoredAuthSession"},
  };
  for (const Row& row : rows) {
    FakeApp app;
    Answer answer = call(app, row.command, row.arguments);
    ASSERT_TRUE(answer.handled);
    ASSERT_TRUE(answer.outcome);
    EXPECT_FALSE(answer.outcome->ok);
    EXPECT_EQ(answer.outcome->json, to_compact_text(Json(row.error)));
  }
}

TEST(Dispatcher, RepairIsRefusedWhileTheGameRunsBeforeAnythingElse) {
  FakeApp app;
  host::managed_state<game::GameProcessManager>(app)->running = true;
  // No installation exists; the release description is read but never checked.
  Answer answer =
      call(app, "start_game_repair", Json::parse(R"({"game":["1","http://x",0,"","../x"]})"));
  ASSERT_TRUE(answer.outcome);
  EXPECT_FALSE(answer.outcome->ok);
  EXPECT_EQ(answer.outcome->json, R"("Close Veldrin before starting a repair.")");
}

TEST(Dispatcher, UpdateCommandsAnswerFromATask) {
  FakeApp app;
  std::mutex mutex;
  std::condition_variable done;
  std::optional<host::InvokeOutcome> outcome;
  host::Invocation invocation;
  invocation.name = "check_launcher_update";
  invocation.app = &app;
  invocation.respond = [&](host::InvokeOutcome answer) {
    std::lock_guard lock(mutex);
    outcome = std::move(answer);
    done.notify_all();
  };
  EXPECT_TRUE(dispatch_command(std::move(invocation)));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return outcome.has_value(); }));
}

}  // namespace
}  // namespace veldrin::commands
