/*
 * Runs check_launcher_update against the local HTTPS server of UpdateServerTest, which records
 * each request and answers with scripted responses. The tests cover the exact request sent, how
 * the published version is weighed against the running 0.1.7, and the failure paths. Every network
 * or content failure collapses into one sentence, while setting problems get their own sentences
 * before any request is made. A test sets the server's response or handler before it calls check.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "update_server_fixture.h"

namespace veldrin::updater {
namespace {

using veldrin::testing::http_head;
using veldrin::testing::pause_for;
using veldrin::testing::ScriptedResponse;
using veldrin::testing::send_bytes;
using veldrin::testing::simple_response;

// The manifest size cap: a body of exactly this many bytes is read, and one byte more fails.
constexpr std::size_t kOneMiB = std::size_t{1} << 20;

class UpdateCheckTest : public testing::UpdateServerTest {
 protected:
  // The overload taking dependencies lets a test change one setting; the other uses the defaults.
  Result<LauncherUpdateCheck> check(const UpdaterDependencies& d) {
    return check_launcher_update(d);
  }
  Result<LauncherUpdateCheck> check() { return check(dependencies()); }
};

TEST_F(UpdateCheckTest, NoContentIsCurrentAndTheRequestIsExact) {
  // 204 means no update, and its body must be ignored rather than parsed.
  server.respond(simple_response(204, "ignored body"));
  auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(to_compact_text(to_json(*answer)),
            R"({"state":"CURRENT","currentVersion":"0.1.7","availableVersion":null,)"
            R"("message":"Your launcher is up to date."})");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Exactly one request, with a fixed header order and case, and only http/1.1 offered through
  // ALPN.
  EXPECT_EQ(requests[0].request_line, std::string("GET ") + testing::kCheckPath + " HTTP/1.1");
  EXPECT_EQ(requests[0].alpn_offered, "http/1.1");
  std::vector<std::string> headers;
  for (const auto& [name, value] : requests[0].headers) headers.push_back(name + ": " + value);
  EXPECT_EQ(headers, (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.port()),
                                               "accept: application/json",
                                               "user-agent: veldrin-launcher/0.1.7"}));
  // A check emits no progress events.
  EXPECT_TRUE(app.recorded_events().empty());
}

TEST_F(UpdateCheckTest, ComparesThePublishedVersionWithTheRunningOne) {
  struct Case {
    const char* version;
    const char* state;
    std::optional<std::string> offered;
  };
  // "v0.2.0" is accepted in the manifest and reported without the v, though parse_semantic_version
  // refuses a leading v; a pre-release of the running version counts as current.
  for (const Case& c :
       {Case{"0.2.0", "AVAILABLE", "0.2.0"}, Case{"v0.2.0", "AVAILABLE", "0.2.0"},
        Case{"0.1.8-beta.1", "AVAILABLE", "0.1.8-beta.1"}, Case{"0.1.7", "CURRENT", std::nullopt},
        Case{"0.1.7-beta.1", "CURRENT", std::nullopt}, Case{"0.1.6", "CURRENT", std::nullopt}}) {
    server.respond(simple_response(200, manifest(c.version, "https://h.test/u.exe", "sig")));
    auto answer = check();
    ASSERT_TRUE(answer) << c.version << ": " << answer.error();
    EXPECT_EQ(answer->state, c.state) << c.version;
    EXPECT_EQ(answer->available_version, c.offered) << c.version;
  }
  server.respond(simple_response(200, manifest("0.2.0", "https://h.test/u.exe", "sig")));
  EXPECT_EQ(to_compact_text(to_json(*check())),
            R"({"state":"AVAILABLE","currentVersion":"0.1.7","availableVersion":"0.2.0",)"
            R"("message":"A signed launcher update is available."})");
}

TEST_F(UpdateCheckTest, FailedAnswersAreUnableToCheck) {
  // A valid manifest made larger with white space, one byte past the cap.
  const std::string offered = manifest("0.2.0", "https://h.test/u.exe", "s");
  // Pads the valid manifest with blanks to kOneMiB + 1 bytes, so only the cap can refuse it.
  const std::string too_large = offered + std::string(kOneMiB + 1 - offered.size(), ' ');
  // Holds only a platform entry this build cannot use and no top-level url.
  const std::string other_platform =
      R"({"version":"0.0.1","platforms":{"linux-x86_64":{"url":"https://h.test/a","signature":"s"}}})";
  struct Case {
    const char* name;
    ScriptedResponse response;
  };
  for (const Case& c : {
           // "body cut short" promises 100 bytes but sends 10 before closing; the case without
           // Content-Length needs the cap enforced while reading, not taken from the head; a
           // redirect to plain http is refused, not followed.
           Case{"404", simple_response(404, "not here")},
           Case{"500", simple_response(500, manifest("0.2.0", "https://h.test/u.exe", "s"))},
           Case{"not JSON", simple_response(200, "<html>")},
           Case{"relative url", simple_response(200, manifest("0.2.0", "/u.exe", "s"))},
           Case{"bad pub_date",
                simple_response(200, R"({"version":"0.2.0","url":"https://h.test/a",)"
                                     R"("signature":"s","pub_date":"Jan 1"})")},
           Case{"other platform only", simple_response(200, other_platform)},
           Case{"body cut short",
                ScriptedResponse{http_head(200, {}, 100), {send_bytes("{\"version\"")}}},
           Case{"over 1 MiB", simple_response(200, too_large)},
           Case{"over 1 MiB without a length",
                ScriptedResponse{http_head(200), {send_bytes(too_large)}}},
           Case{"redirect to http",
                simple_response(302, "", {{"Location", "http://127.0.0.1:1/plain"}})},
       }) {
    server.respond(c.response);
    auto answer = check();
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), "Unable to check for launcher updates.") << c.name;
  }
}

TEST_F(UpdateCheckTest, AManifestOfExactlyTheCapIsRead) {
  const std::string offered = manifest("0.2.0", "https://h.test/u.exe", "s");
  // Exactly kOneMiB bytes: the cap's bound is inclusive.
  server.respond(simple_response(200, offered + std::string(kOneMiB - offered.size(), ' ')));
  auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->state, "AVAILABLE");
}

TEST_F(UpdateCheckTest, FollowsARedirectToHttps) {
  // Only the request on the check path is redirected, to https on the same server; the moved path
  // gets the manifest.
  server.set_handler([this](const veldrin::testing::RecordedRequest& request) {
    if (request.request_line.find(testing::kCheckPath) != std::string::npos) {
      return simple_response(307, "", {{"Location", server.url("/moved")}});
    }
    return simple_response(200, manifest("0.2.0", "https://h.test/u.exe", "s"));
  });
  auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->state, "AVAILABLE");
}

TEST_F(UpdateCheckTest, RefusesAServerOutsideTheTrustStore) {
  server.respond(simple_response(204, ""));
  UpdaterDependencies d = dependencies();
  // Trusts only the system store, so the handshake with the test server is refused.
  d.trust = {platform::HttpsTrust::Kind::kSystemStore, {}};
  auto answer = check(d);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Unable to check for launcher updates.");
  // The server notes the refused handshake on its own thread.
  for (int i = 0; i < 200 && server.failed_handshakes() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The loop above waits up to 200 × 10 ms = 2 s for the server's thread to count the refused
  // handshake.
  EXPECT_GE(server.failed_handshakes(), 1);
}

TEST_F(UpdateCheckTest, AnAnswerSlowerThanTheTimeLimitFails) {
  const std::string body = manifest("0.2.0", "https://h.test/u.exe", "s");
  // Sends 5 bytes and then pauses for 2.5 s before the rest.
  server.respond(
      ScriptedResponse{http_head(200, {}, body.size()),
                       {send_bytes(body.substr(0, 5)), pause_for(std::chrono::milliseconds(2500)),
                        send_bytes(body.substr(5))}});
  UpdaterDependencies d = dependencies();
  d.check_time_limit = std::chrono::seconds(1);
  auto started = std::chrono::steady_clock::now();
  auto answer = check(d);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Unable to check for launcher updates.");
  // Finishing under 2.4 s shows the 1 s limit cuts the exchange during the pause instead of
  // waiting it out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2400));
}

TEST_F(UpdateCheckTest, SettingsAreCheckedBeforeAnyRequest) {
  struct Case {
    std::string key;
    std::string endpoint;
    const char* sentence;
  };
  const std::string key = keys.public_key_text();
  for (const Case& c : {
           // A blank key, or an endpoint with text after {{current_version}}, reads as not
           // configured; an http or relative endpoint is invalid.
           Case{"", "https://h.test/{{current_version}}",
                "Launcher updates are not configured for this build."},
           Case{" \n", "https://h.test/{{current_version}}",
                "Launcher updates are not configured for this build."},
           Case{key, "https://h.test/{{current_version}}/x",
                "Launcher updates are not configured for this build."},
           Case{key, "http://h.test/{{current_version}}",
                "Launcher update configuration is invalid."},
           Case{key, "/relative/{{current_version}}", "Launcher update configuration is invalid."},
       }) {
    UpdaterDependencies d = dependencies();
    d.public_key = c.key;
    d.endpoint = c.endpoint;
    auto answer = check(d);
    ASSERT_FALSE(answer) << c.endpoint;
    EXPECT_EQ(answer.error(), c.sentence) << c.endpoint;
  }
  // None of the cases reached the server.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace veldrin::updater
