// Where the page's calls go: the grant, the event listeners, the toolkit's commands and the
// launcher's command handler, each answered once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "host/invocation_router.h"

namespace veldrin::host {
namespace {

// Routes calls and records what each one was answered and which handler saw it.
struct Routing {
  // One router serves every call made through this Routing, so listener ids and listener lists
  // carry over from one call to the next, which the ordering test relies on.
  InvocationRouter router;
  // The names each fake handler was given, in call order; tests compare them with expected lists
  // to show which handler a call reached, or that neither saw it.
  std::vector<std::string> toolkit_saw, commands_saw;
  // When a flag is false, that fake handler neither answers nor claims the call, so a test can see
  // how the router answers a call its handler declines.
  bool toolkit_handles = true, commands_handle = true;

  // The answer as the page would get it: ok and the JSON text.
  std::optional<InvokeOutcome> call(const std::string& name, Json arguments = Json::object(),
                                    bool local_content = true) {
    // Stays empty unless respond runs, so a call the router never answers comes back as nullopt.
    std::optional<InvokeOutcome> answered;
    // Counting the answers lets the check below catch both a call left unanswered and one answered
    // twice.
    int answers = 0;
    Invocation invocation;
    invocation.name = name;
    invocation.arguments = std::move(arguments);
    // The callback captures locals by reference, and the count is read as soon as route returns,
    // so this helper expects route to answer before it returns.
    invocation.respond = [&](InvokeOutcome outcome) {
      ++answers;
      answered = std::move(outcome);
    };
    // The toolkit handler gets the call by reference and returns whether it took it; the command
    // handler gets it by rvalue reference. Each fake answers with a JSON string naming itself, so
    // the answer text shows which one ran.
    router.route(
        std::move(invocation), local_content,
        [this](Invocation& call) {
          toolkit_saw.push_back(call.name);
          if (toolkit_handles) call.respond({true, "\"toolkit\""});
          return toolkit_handles;
        },
        [this](Invocation&& call) {
          commands_saw.push_back(call.name);
          if (commands_handle) call.respond({true, "\"commands\""});
          return commands_handle;
        });
    // Exactly one answer per call, on every path: handler, router-handled event call or refusal.
    EXPECT_EQ(answers, 1) << name;
    return answered;
  }

  // Registers a listener through the page-facing command; the success answer's JSON is the new
  // listener id, read back as an unsigned number.
  std::uint64_t listen(const std::string& event, std::uint64_t handler) {
    std::optional<InvokeOutcome> answer =
        call("plugin:event|listen", {{"event", event}, {"handler", handler}});
    EXPECT_TRUE(answer && answer->ok);
    return Json::parse(answer->json).get<std::uint64_t>();
  }
};

// A failure carries its error as a JSON string. Both a missing answer and a success map to "(no
// failure)", so comparing against an error sentence fails in either case.
std::string error_of(const std::optional<InvokeOutcome>& answer) {
  if (!answer || answer->ok) return "(no failure)";
  return Json::parse(answer->json).get<std::string>();
}

TEST(InvocationRouter, SendsEachCallToItsOneHandler) {
  struct Case {
    const char* name;
    bool local_content;
    bool toolkit_handles, commands_handle;
    std::string answer;  // the result text, or the error sentence
    std::vector<std::string> toolkit_saw, commands_saw;
  };
  // Plain names go to the command handler and plugin:window names to the toolkit. A declining
  // handler yields "Command … not found", and the other handler is not tried. Remote content, and
  // plugin:updater|check even from local content, are refused with the ACL sentence.
  const Case cases[] = {
      {"launch_game", true, true, true, "\"commands\"", {}, {"launch_game"}},
      {"plugin:window|start_dragging",
       true,
       true,
       true,
       "\"toolkit\"",
       {"plugin:window|start_dragging"},
       {}},
      {"no_such_command",
       true,
       true,
       false,
       "Command no_such_command not found",
       {},
       {"no_such_command"}},
      {"plugin:window|start_dragging",
       true,
       false,
       true,
       "Command plugin:window|start_dragging not found",
       {"plugin:window|start_dragging"},
       {}},
      // Refused by the grant before any handler sees it.
      {"launch_game", false, true, true, "Command launch_game not allowed by ACL", {}, {}},
      {"plugin:updater|check",
       true,
       true,
       true,
       "Command plugin:updater|check not allowed by ACL",
       {},
       {}},
      {"plugin:event|listen",
       false,
       true,
       true,
       "Command plugin:event|listen not allowed by ACL",
       {},
       {}},
  };
  // A fresh Routing per case keeps the saw lists and the flags from leaking between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.local_content ? " local" : " remote"));
    Routing routing;
    routing.toolkit_handles = c.toolkit_handles;
    routing.commands_handle = c.commands_handle;
    std::optional<InvokeOutcome> answer = routing.call(c.name, Json::object(), c.local_content);
    ASSERT_TRUE(answer);
    // Successes are compared by their JSON text and failures by their decoded sentence, so one
    // column holds both kinds of answer.
    EXPECT_EQ(answer->ok ? answer->json : error_of(answer), c.answer);
    EXPECT_EQ(routing.toolkit_saw, c.toolkit_saw);
    EXPECT_EQ(routing.commands_saw, c.commands_saw);
  }
}

// Ids are handed out 1, 2, 3 in order across all events. targets_of lists (id, handler) pairs in
// registration order and is empty for an event nobody listens to.
TEST(InvocationRouter, KeepsTheListenersOfTheDocumentInOrder) {
  Routing routing;
  EXPECT_EQ(routing.listen("game-download-progress", 5), 1u);
  EXPECT_EQ(routing.listen("game-process-status", 6), 2u);
  EXPECT_EQ(routing.listen("game-download-progress", 9), 3u);
  EXPECT_EQ(routing.router.targets_of("game-download-progress"), (EventTargets{{1, 5}, {3, 9}}));
  EXPECT_TRUE(routing.router.targets_of("launcher-quit-blocked").empty());

  // Removal is by "eventId"; the listener with id 3 on the same event stays.
  std::optional<InvokeOutcome> removed = routing.call(
      "plugin:event|unlisten", Json::parse(R"({"event":"game-download-progress","eventId":1})"));
  ASSERT_TRUE(removed && removed->ok) << (removed ? removed->json : "");
  EXPECT_EQ(removed->json, "null");
  EXPECT_EQ(routing.router.targets_of("game-download-progress"), (EventTargets{{3, 9}}));
  // An id that listens to nothing is no failure.
  ASSERT_TRUE(routing.call("plugin:event|unlisten", Json::parse(R"({"eventId":42})"))->ok);

  // A new document: nothing listens, and ids are not given twice.
  routing.router.forget_listeners();
  // forget_listeners empties every list but does not reset the id counter: the next listen gets 4,
  // not 1.
  EXPECT_TRUE(routing.router.targets_of("game-process-status").empty());
  EXPECT_EQ(routing.listen("game-process-status", 6), 4u);
  // Event calls are answered by the router itself and never reach either handler.
  EXPECT_TRUE(routing.toolkit_saw.empty() && routing.commands_saw.empty());
}

TEST(InvocationRouter, RefusesEventCallsWithoutTheirKeys) {
  const std::pair<const char*, Json> rows[] = {
      {"plugin:event|listen", Json{{"handler", 1}}},
      {"plugin:event|listen", Json{{"event", 3}, {"handler", 1}}},
      {"plugin:event|listen", Json{{"event", "e"}}},
      {"plugin:event|listen", Json{{"event", "e"}, {"handler", -1}}},
      {"plugin:event|listen", Json::array({"e", 1})},
      {"plugin:event|unlisten", Json{{"eventId", "1"}}},
      {"plugin:event|unlisten", Json::object()},
  };
  // A missing key and a key of the wrong type give the same "missing required key" sentence. A
  // negative handler counts as missing, and the array form fails on its event key.
  const char* expected[] = {
      "invalid args `event` for command `listen`: command listen missing required key event",
      "invalid args `event` for command `listen`: command listen missing required key event",
      "invalid args `handler` for command `listen`: command listen missing required key handler",
      "invalid args `handler` for command `listen`: command listen missing required key handler",
      "invalid args `event` for command `listen`: command listen missing required key event",
      "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
      "eventId",
      "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
      "eventId",
  };
  // One Routing serves all rows, so the final checks show that none of the refused listens
  // registered "e" or reached the toolkit.
  Routing routing;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].second.dump());
    EXPECT_EQ(error_of(routing.call(rows[i].first, rows[i].second)), expected[i]);
  }
  EXPECT_TRUE(routing.router.targets_of("e").empty());
  EXPECT_TRUE(routing.toolkit_saw.empty());
}

}  // namespace
}  // namespace veldrin::host
