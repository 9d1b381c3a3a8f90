// The real launcher's administration route: an administrator publishes a featured article in
// the Control Center, and a player who signs in next sees it as the dashboard's hero.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "launcher_fixture.h"
#include "launcher_page.h"
#include "local_api_process.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

using std::chrono::seconds;

using AdminPublish = LauncherTest;

// The administrator's article is saved first, then the same session leaves the Control Center, so
// the player's sign-in shows whatever the API stored.
TEST_F(AdminPublish, AFeaturedArticleFromTheControlCenterLeadsThePlayersDashboard) {
  // The API runs only for this test; an empty failure() means it started on kApiPort.
  LocalApiProcess api(VELDRIN_SOURCE_DIR, kApiPort);
  ASSERT_EQ(api.failure(), "");
  // The tags are kept as characters, and the hero check below waits for this exact string.
  const std::string title = "Winter <b>festival</b> on the Ashen Coast";

  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_session(driver, session));

  ASSERT_TRUE(open_path(*session, "/admin"));
  // An empty string from sign_in means the sign-in succeeded.
  ASSERT_EQ(sign_in(*session, "demo_admin", "VeldrinAdmin2026", ".cc-title"), "");
  ASSERT_TRUE(wait_for_text(*session, ".cc-title", "Control Center", seconds(15)))
      << session->page_text();
  ASSERT_TRUE(session->click(session->find_xpath("//button[normalize-space(.)='Content']")));
  // The trailing space makes this a descendant-selector prefix, so each field below is looked up
  // only inside this form.
  const std::string form = "form.cc-form ";
  ASSERT_NE(session->wait_for_css(form + "input[name='title']", seconds(15)), "")
      << session->page_text();
  ASSERT_TRUE(session->type(session->find_css(form + "input[name='title']"), title));
  ASSERT_TRUE(
      session->type(session->find_css(form + "input[name='slug']"), "winter-festival-ashen-coast"));
  ASSERT_TRUE(session->type(session->find_css(form + "textarea[name='shortDescription']"),
                            "Lanterns, duels and a new harbour market."));
  ASSERT_TRUE(session->type(session->find_css(form + "textarea[name='content']"),
                            "The festival opens at dusk.\nBring a lantern."));
  // Each box must start unchecked and be checked by one click; a box already checked would be
  // turned off by the click.
  for (const char* box : {"input[name='publish']", "input[name='featured']"}) {
    const std::string element = session->find_css(form + box);
    ASSERT_NE(element, "") << box;
    EXPECT_FALSE(session->selected(element)) << box;
    ASSERT_TRUE(session->click(element));
    EXPECT_TRUE(session->selected(element)) << box;
  }
  ASSERT_TRUE(session->click(session->find_css(form + "button[type='submit']")));
  // Waiting for the success line before leaving keeps the navigation from cutting the save short.
  ASSERT_TRUE(wait_for_text(*session, ".cc-line-success", "Article saved.", seconds(15)))
      << session->page_text();
  EXPECT_TRUE(save_launcher_window(driver, *session, "admin-article-saved.png"));

  // The administrator was not remembered, so the launcher route asks again.
  ASSERT_TRUE(open_path(*session, "/"));
  ASSERT_EQ(sign_in(*session, "demo_player", "VeldrinDemo2026"), "");
  // Featured and published together should put this article in the dashboard's hero.
  EXPECT_TRUE(wait_for_text(*session, ".hero-title", title, seconds(15))) << session->page_text();
  EXPECT_TRUE(save_launcher_window(driver, *session, "dashboard-published-hero.png"));

  session->end();
  // The session is ended first; a false stop() means the launcher process did not end.
  EXPECT_TRUE(driver.stop()) << "the launcher is still running";
}

}  // namespace
}  // namespace veldrin::e2e
