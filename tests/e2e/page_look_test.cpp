// The page as the real window draws it (WebKitGTK without GPU compositing, so no backdrop
// blur): the overlay panels and the article modal are opaque over the page, the
// article's close button stays in view while a long article scrolls, "Install update" keeps to
// one line, a name that starts with an emoji gives the whole emoji as its avatar letter, and
// the administration forms draw their own drop-downs and check boxes. Each view is saved under the
// build's screenshots folder to be looked at.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "launcher_page.h"

namespace veldrin::e2e {
namespace {

using std::chrono::seconds;

constexpr const char* kPlayer = "demo_player";
constexpr const char* kPlayerPassword = "VeldrinDemo2026";
// Four UTF-16 units: a surrogate pair, then a skin-tone modifier's pair.
constexpr const char* kEmoji = "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD";

// Whether one of the avatars that the selector matches shows the given text as its letter.
constexpr const char* kLetterIs =
    "return [...document.querySelectorAll(arguments[0])].some((a) => a.firstChild.data === "
    "arguments[1]);";

std::string access_token(const LocalApiProcess& api, const std::string& user,
                         const std::string& password) {
  Json body = {{"identifier", user},
               {"password", password},
               {"rememberMe", false},
               {"launcherVersion", "0.1.7"},
               {"platform", "windows"}};
  Reply reply = http_request("POST", api.origin() + "/api/auth/login", &body);
  if (!reply.body.is_object()) return "";
  const Json& token = reply.body["data"]["session"]["accessToken"];
  return token.is_string() ? token.get<std::string>() : "";
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A call of the API with an account's token, as that account's launcher makes it; the status.
long signed_call(const LocalApiProcess& api, const std::string& token, const std::string& method,
                 const std::string& path, const Json& body) {
  CURL* curl = curl_easy_init();
  const std::string sent = body.dump(), authorization = "Authorization: Bearer " + token;
  const std::string url = api.origin() + path;
  std::string received;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, authorization.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sent.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}

// Whether nothing matched the selector any more before the deadline.
bool wait_until_gone(const Session& session, const std::string& selector) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (session.find_css(selector).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string long_article() {
  std::string content;
  for (int part = 1; part <= 40; ++part) {
    content += "Part " + std::to_string(part) +
               ": the tide gates of Veldrin open at dusk, and the harbour fills with lanterns "
               "that the fishing guilds hang from their masts.\n\n";
  }
  return content;
}

using PageLook = DemoReleaseTest;

TEST_F(PageLook, PanelsTheArticleAndTheUpdateReadInTheRealWindow) {
  // A long published article, the player's own name and a friend request from a player whose
  // names start with an emoji.
  const std::string admin = access_token(api(), "demo_admin", "VeldrinAdmin2026");
  ASSERT_NE(admin, "");
  const Json article = {
      {"title", "The long tide"},  {"slug", "the-long-tide"},
      {"category", "NEWS"},        {"shortDescription", "Everything about the harbour festival."},
      {"content", long_article()}, {"imageUrl", ""},
      {"featured", false},         {"publish", true}};
  ASSERT_EQ(signed_call(api(), admin, "POST", "/api/admin/content/news", article), 201);
  const std::string player = access_token(api(), kPlayer, kPlayerPassword);
  ASSERT_NE(player, "");
  const Json profile = {{"displayName", std::string(kEmoji) + " Demo Player"},
                        {"avatarUrl", nullptr}};
  ASSERT_EQ(signed_call(api(), player, "PATCH", "/api/user/profile", profile), 200);
  const Json account = {{"username", "wave_rider"},
                        {"email", "wave@veldrin.test"},
                        {"displayName", std::string(kEmoji) + " Wave"},
                        {"password", "WaveRider2026"},
                        {"termsAccepted", true}};
  ASSERT_EQ(http_request("POST", api().origin() + "/api/auth/register", &account).status, 201);
  const std::string wave = access_token(api(), "wave_rider", "WaveRider2026");
  ASSERT_EQ(signed_call(api(), wave, "POST", "/api/friends/requests", {{"username", kPlayer}}),
            201);

  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_signed_in(driver, session, kPlayer, kPlayerPassword));

  // The whole emoji, not half of its surrogate pair.
  EXPECT_EQ(run_script(*session, kLetterIs, {".user-card .avatar", kEmoji}), true);

  // Solid surfaces: each reads the same with or without the blur behind it.
  const std::string opaque =
      "const fill = getComputedStyle(document.querySelector(arguments[0])).backgroundColor;"
      "const parts = fill.match(/[\\d.]+/g).map(Number);"
      "return parts.length === 3 || parts[3] >= 0.98;";
  ASSERT_TRUE(session->click(session->find_xpath(
      "//button[normalize-space(.)='Friends' or starts-with(normalize-space(.), 'Friends')]")));
  const std::string wave_row =
      "//li[contains(@class, 'friend-row')][.//*[@class='friend-name' and normalize-space(.)='" +
      std::string(kEmoji) + " Wave']]";
  ASSERT_NE(session->wait_for_xpath(wave_row, seconds(10)), "") << session->page_text();
  // Slid in all the way: the screenshot shows the panel as it stays.
  ASSERT_NE(session->wait_for_css(".overlay-panel.overlay-slide-enter-done", seconds(5)), "");
  EXPECT_EQ(run_script(*session, kLetterIs, {".overlay-panel .friend-avatar", kEmoji}), true);
  EXPECT_EQ(run_script(*session, opaque, {".overlay-panel"}), true);
  EXPECT_TRUE(save_launcher_window(driver, *session, "look-friends-panel.png"));

  const std::string friend_button = session->find_css(".friend-button");
  ASSERT_NE(friend_button, "") << session->page_text();
  ASSERT_TRUE(session->click(friend_button));
  ASSERT_NE(session->wait_for_css(".conversation", seconds(10)), "") << session->page_text();
  EXPECT_TRUE(save_launcher_window(driver, *session, "look-chat.png"));

  ASSERT_TRUE(session->click(
      session->find_xpath("//button[starts-with(normalize-space(.), 'Notifications')]")));
  ASSERT_NE(
      session->wait_for_css(".overlay-panel[data-panel='notifications'] .inbox-list", seconds(10)),
      "");
  EXPECT_TRUE(save_launcher_window(driver, *session, "look-notifications-panel.png"));
  ASSERT_TRUE(session->click(session->find_css(".overlay-close")));
  ASSERT_TRUE(wait_until_gone(*session, ".overlay-backdrop"));

  // The long article scrolled to its end still shows its close button.
  ASSERT_TRUE(session->click(session->find_xpath("//nav//button[normalize-space(.)='News']")));
  ASSERT_TRUE(
      session->click(session->wait_for_xpath("//article[.//h3[normalize-space(.)='The long "
                                             "tide']]//button[normalize-space(.)='Read article']",
                                             seconds(10))));
  ASSERT_NE(
      session->wait_for_css(".article-modal.modal-slide-enter-done .article-content", seconds(10)),
      "");
  EXPECT_EQ(run_script(*session, opaque, {".article-modal"}), true);
  const Json scrolled = run_script(
      *session,
      "const modal = document.querySelector('.article-modal');"
      "const scroller = [modal, ...modal.querySelectorAll('*')].find("
      "  (e) => e.scrollHeight > e.clientHeight + 100 && getComputedStyle(e).overflowY !== "
      "'visible');"
      "if (!scroller) return 'nothing scrolls';"
      "scroller.scrollTop = scroller.scrollHeight;"
      "const close = modal.querySelector('.article-close').getBoundingClientRect();"
      "const box = modal.getBoundingClientRect();"
      "return close.top >= box.top && close.bottom <= box.bottom && scroller.scrollTop > 0;");
  EXPECT_EQ(scrolled, true);
  EXPECT_TRUE(save_launcher_window(driver, *session, "look-article-scrolled.png"));
  ASSERT_TRUE(session->click(session->find_css(".article-close")));
  ASSERT_TRUE(wait_until_gone(*session, ".article-backdrop"));

  // The update the demo release serves, offered on the settings page.
  ASSERT_TRUE(session->click(session->find_xpath("//nav//button[normalize-space(.)='Settings']")));
  ASSERT_TRUE(session->click(session->wait_for_xpath(
      "//*[@data-testid='launcher-updates']//button[normalize-space(.)='Check']", seconds(10))));
  ASSERT_NE(session->wait_for_xpath("//button[normalize-space(.)='Install update']", seconds(20)),
            "")
      << session->page_text();
  EXPECT_EQ(
      run_script(*session,
                 "const button = [...document.querySelectorAll('.update-button')].find("
                 "  (b) => b.textContent.trim() === 'Install update');"
                 "const range = document.createRange(); range.selectNodeContents(button);"
                 "const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0)"
                 "  .map((r) => Math.round(r.top + r.height / 2)));"
                 "return lines.size;"),
      1);
  EXPECT_TRUE(save_launcher_window(driver, *session, "look-launcher-update.png"));
  session->end();
}

// The launcher update form: its drop-downs and its check box in the page's dark field style,
// not the system's light one.
TEST_F(PageLook, TheAdministrationFormsDrawTheirOwnControls) {
  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_session(driver, session));
  ASSERT_TRUE(open_path(*session, "/admin"));
  ASSERT_EQ(sign_in(*session, "demo_admin", "VeldrinAdmin2026", ".cc-title"), "");
  ASSERT_TRUE(session->click(
      session->wait_for_xpath("//button[normalize-space(.)='Content']", seconds(20))))
      << session->page_text();
  ASSERT_TRUE(session->click(
      session->wait_for_xpath("//button[normalize-space(.)='Launcher update']", seconds(10))));
  const std::string publish = session->wait_for_css(".cc-form input[type='checkbox']", seconds(10));
  ASSERT_NE(publish, "");
  ASSERT_TRUE(session->click(publish));
  EXPECT_TRUE(session->selected(publish));
  EXPECT_EQ(run_script(*session,
                       "return [...document.querySelectorAll('.cc-form select, .cc-form "
                       "input[type=checkbox]')].map((c) => getComputedStyle(c).appearance);"),
            Json({"none", "none", "none"}));
  EXPECT_TRUE(save_launcher_window(driver, *session, "look-admin-launcher-form.png"));
  session->end();
}

}  // namespace
}  // namespace veldrin::e2e
