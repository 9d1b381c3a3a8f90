// What the real host answers the page: over the bridge, and for every request to our origin.
#include <filesystem>

#include "gui_support.h"

namespace veldrin::testing {
namespace {

// A private home, removed when the process ends.
struct FreshHome {
  std::string path = use_fresh_home();
  ~FreshHome() { std::filesystem::remove_all(path); }
};

class PageAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    VELDRIN_REQUIRE_DESKTOP();
    static FreshHome home;
    static host::gtk::GtkApp* started = launch_test_app();
    app_ = started;
    ASSERT_NE(app_, nullptr) << "the host did not start";
  }

  Json page(const std::string& body) {
    std::optional<Json> result = evaluate(*app_, body);
    EXPECT_TRUE(result.has_value()) << body.substr(0, 200);
    return result.value_or(Json());
  }

  host::gtk::GtkApp* app_ = nullptr;
};

// Messages are posted as raw text, so the page's own encoder cannot refuse them first. The
// message object is one level; its arguments may take the other 127.
TEST_F(PageAnswers, RefusesACallNestedTooDeepAndKeepsAnswering) {
  Json seen = page(R"(
      const post = (text) => window.webkit.messageHandlers.veldrinHost.postMessage(text);
      const nested = (levels) => '['.repeat(levels) + ']'.repeat(levels);
      const call = (args) => '{"name":"launcher_health","args":' + args + '}';
      return {
        deep: await post(call(nested(100000))),
        pastTheLimit: await post(call(nested(128))),
        atTheLimit: await post(call(nested(127))),
        health: await window.__VELDRIN_HOST__.invoke('launcher_health'),
      };)");
  const std::string refused = R"({"ok":false,"error":"The launcher could not read the call."})";
  EXPECT_EQ(seen["deep"], refused);
  EXPECT_EQ(seen["pastTheLimit"], refused);
  EXPECT_EQ(seen["atTheLimit"], R"({"ok":true,"value":{"native_services_ready":true,"phase":1}})");
  EXPECT_EQ(seen["health"], Json::parse(R"({"native_services_ready":true,"phase":1})"));
}

TEST_F(PageAnswers, EveryAnswerOfOurOriginCarriesItsContentType) {
  Json assets = page(R"(return {
      script: document.querySelector('script[src]').getAttribute('src'),
      style: document.querySelector('link[rel=stylesheet]').getAttribute('href'),
    };)");
  ASSERT_TRUE(assets["script"].is_string());
  ASSERT_TRUE(assets["style"].is_string());
  const std::pair<std::string, std::string> rows[] = {
      {"/", "text/html"},
      {"/index.html", "text/html"},
      {"/admin/stats?x=1", "text/html"},
      {"/assets/missing.js", "text/html"},
      {assets["script"], "text/javascript"},
      {assets["style"], "text/css"},
  };
  for (const auto& [path, type] : rows) {
    EXPECT_EQ(page("const answer = await fetch(" + to_compact_text(Json(path)) +
                   "); return answer.headers.get('Content-Type');"),
              type)
        << path;
  }
}

}  // namespace
}  // namespace veldrin::testing
