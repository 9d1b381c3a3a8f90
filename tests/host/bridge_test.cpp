// The engine's neutral half: the page's address, the messages the bridge reads and the
// envelopes it answers with.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/json.h"
#include "host/bridge_message.h"
#include "host/bridge_script.h"
#include "host/event_batch.h"
#include "host/page_address.h"

namespace veldrin::host {
namespace {

// Only the veldrin scheme with the host exactly localhost counts: a host that merely begins with
// localhost, a port, a user part, another scheme or empty text does not. page_request_path keeps
// the path and query, giving "/" for a bare origin.
TEST(PageAddress, BelongsToTheOriginOnlyWithItsExactHost) {
  struct Case {
    const char* uri;
    bool page;
  };
  const Case cases[] = {
      {"veldrin://localhost", true},
      {"veldrin://localhost/", true},
      {"veldrin://localhost/admin?x=1#y", true},
      {"veldrin://localhost?x", true},
      {"veldrin://localhost.example/", false},
      {"veldrin://localhost:8080/", false},
      {"veldrin://user@localhost/", false},
      {"veldrin://other/", false},
      {"https://localhost/", false},
      {"file:///etc/hostname", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_page_address(c.uri), c.page) << c.uri;
  EXPECT_EQ(page_request_path("veldrin://localhost"), "/");
  EXPECT_EQ(page_request_path("veldrin://localhost/assets/a.js?v=1"), "/assets/a.js?v=1");
}

// Readable rows also give the expected name and arguments. A missing args reads as an empty
// object, while an explicit null stays null. A missing or non-string name, bytes that are not
// text, a non-object, truncated or empty text, and 600 nested levels are all refused.
TEST(BridgeMessage, ReadsTheNameAndTheArgumentsOrRefuses) {
  struct Case {
    std::string text;
    bool readable;
    const char* name = "";
    Json arguments = nullptr;
  };
  const std::string deep =
      R"({"name":"n","args":)" + std::string(600, '[') + std::string(600, ']') + "}";
  const Case cases[] = {
      {R"({"name":"launch_game","args":{"a":1}})", true, "launch_game", Json{{"a", 1}}},
      {R"({"name":"launch_game"})", true, "launch_game", Json::object()},
      {R"({"name":"x","args":[1,"two"]})", true, "x", Json::array({1, "two"})},
      {R"({"name":"x","args":null})", true, "x", nullptr},
      {R"({"args":{}})", false},
      {R"({"name":7})", false},
      {R"({"name":"x","bytes":7})", false},
      {R"(["name","x"])", false},
      {R"("x")", false},
      {R"({"name":"x")", false},
      {"", false},
      {deep, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    Invocation invocation;
    ASSERT_EQ(read_bridge_message(c.text.c_str(), invocation), c.readable);
    if (!c.readable) continue;
    EXPECT_EQ(invocation.name, c.name);
    // Messages without bytes carry their arguments as Json in the variant.
    ASSERT_TRUE(std::holds_alternative<Json>(invocation.arguments));
    EXPECT_EQ(std::get<Json>(invocation.arguments), c.arguments);
  }
}

// The bytes must come out as the engine's own decoder gives them, for any text a page sends.
TEST(BridgeMessage, DecodesBytesAsGlibDoes) {
  // Well-formed and malformed text alike: misplaced or missing padding, whitespace, foreign and
  // URL-safe characters, invalid UTF-8 and an embedded NUL.
  std::vector<std::string> texts = {
      "",
      "QQ==",
      "QUI=",
      "QUJD",
      "QUJDRA==",
      "Q",
      "QQ",
      "QQ=",
      "QUJ",
      "Q===",
      "====",
      "=",
      "QQ==QUJD",
      "Q=QQ",
      "QU=D",
      "Q Q = =",
      "QU\nJD\r\n",
      "*QUJD*",
      "QUJD!!!!",
      "-_-_",
      "QUJD\x80\xff",
      std::string("QU\0JD", 5),
      "AAAA",
      "////",
      "+/+/",
  };
  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  // Then glib's own encodings of the first 1, 2, 3, 255 and 256 byte values, covering each padding
  // length and every byte.
  for (std::size_t length : {1u, 2u, 3u, 255u, 256u}) {
    g_autofree gchar* encoded =
        g_base64_encode(reinterpret_cast<const guchar*>(all_bytes.data()), length);
    texts.emplace_back(encoded);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // Dumping with replacement keeps invalid UTF-8 rows from throwing, so every row can be sent.
    const std::string message =
        Json{{"name", "n"}, {"bytes", text}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    Invocation invocation;
    ASSERT_TRUE(read_bridge_message(message.c_str(), invocation));
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(invocation.arguments));
    // What the message carries after the JSON reader (invalid UTF-8 replaced).
    const std::string carried = Json::parse(message)["bytes"].get<std::string>();
    gsize length = 0;
    g_autofree guchar* expected = g_base64_decode(carried.c_str(), &length);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(invocation.arguments),
              std::vector<std::uint8_t>(expected, expected + length));
  }
}

TEST(BridgeMessage, AnswersInTheEnvelopeTheScriptReads) {
  // The value text is spliced in as JSON, and empty text becomes null, whether the call succeeded
  // or failed.
  EXPECT_EQ(reply_envelope({true, R"({"a":1})"}), R"({"ok":true,"value":{"a":1}})");
  EXPECT_EQ(reply_envelope({true, ""}), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope({false, R"("No download is active.")"}),
            R"({"ok":false,"error":"No download is active."})");
  EXPECT_EQ(reply_envelope({false, ""}), R"({"ok":false,"error":null})");
}

// batch_delay gives what is left of kEventBatchWindow since the last batch, rounded up to whole
// milliseconds and never below zero. With 30 ms gone it is the window less 30 ms; one microsecond
// short of the window gives 1 ms.
TEST(EventBatch, WaitsOnlyForTheRestOfTheWindow) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  struct Case {
    std::chrono::steady_clock::duration since_last;
    milliseconds delay;
  };
  const Case cases[] = {
      {milliseconds(0), kEventBatchWindow},
      {milliseconds(30), kEventBatchWindow - milliseconds(30)},
      // Never early: a part of a millisecond left is a whole one.
      {kEventBatchWindow - microseconds(1), milliseconds(1)},
      {kEventBatchWindow, milliseconds(0)},
      {std::chrono::hours(5), milliseconds(0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch_delay(c.since_last), c.delay)
        << std::chrono::duration_cast<microseconds>(c.since_last).count() << " us";
  }
}

TEST(EventBatch, CarriesEachEventWithItsPayloadTextAndListenersInOrder) {
  // Each event becomes a name, its payload as a JSON string and its listener pairs; the payload is
  // never parsed, so a broken "{" passes as plain text.
  EXPECT_EQ(event_batch_text({}), "[]");
  EXPECT_EQ(event_batch_text({{"game-download-progress", R"({"a":1})", {{1, 7}, {3, 2}}},
                              {"launcher-quit-blocked", R"("Close \"it\"")", {{4, 9}}},
                              {"broken", "{", {}}}),
            R"([["game-download-progress","{\"a\":1}",[[1,7],[3,2]]],)"
            R"(["launcher-quit-blocked","\"Close \\\"it\\\"\"",[[4,9]]],["broken","{",[]]])");
  // A stray byte costs that character only, never the batch.
  EXPECT_EQ(event_batch_text({{"e", "\"\xff\"", {}}}), "[[\"e\",\"\\\"\xef\xbf\xbd\\\"\",[]]]");
}

// The script reads its channel from the given expression and returns early when there is none or
// the host object already exists.
TEST(BridgeScript, StandsOnTheChannelItIsGiven) {
  const std::string script = bridge_script("window.someChannel");
  EXPECT_NE(script.find("const channel = window.someChannel;"), std::string::npos);
  EXPECT_NE(script.find("if (!channel || window.__VELDRIN_HOST__) return;"), std::string::npos);
  EXPECT_EQ(script.find("webkit"), std::string::npos) << "the toolkit's channel is its own";
}

}  // namespace
}  // namespace veldrin::host
