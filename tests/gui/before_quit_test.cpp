// An exit request of the real host: the page gets its before-quit call and the loop waits for
// its answer, but a page that does not answer, or is gone, holds the exit for a second at most.
#include <filesystem>

#include "gui_support.h"

namespace veldrin::testing {
namespace {

struct FreshHome {
  std::string path = use_fresh_home();
  ~FreshHome() { std::filesystem::remove_all(path); }
};

// Runs the main loop as the launcher does after an exit request; false when it still ran
// after ten seconds.
bool loop_ends() {
  bool stuck = false;
  guint safety = g_timeout_add_seconds(
      10,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      &stuck);
  gtk_main();
  if (!stuck) g_source_remove(safety);
  return !stuck;
}

class BeforeQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    VELDRIN_REQUIRE_DESKTOP();
    static FreshHome home;
    app_ = launch_test_app();
    ASSERT_NE(app_, nullptr) << "the host did not start";
  }

  host::gtk::GtkApp* app_ = nullptr;
};

TEST_F(BeforeQuit, TheLoopRunsUntilThePageHasAnswered) {
  // The page answers only once the host has sent it an event, which only a running loop does.
  ASSERT_TRUE(evaluate(*app_, R"(
      let answer = null;
      await window.__VELDRIN_HOST__.listen('quit-probe', () => answer && answer());
      window.__VELDRIN_BEFORE_QUIT__ = () => new Promise((resolve) => { answer = resolve; });
      return true;)"));
  struct Probe {
    host::gtk::GtkApp* app;
    bool sent = false;
  } probe{app_};
  app_->exit(0);
  g_timeout_add(
      300,
      [](gpointer data) {
        auto* probe = static_cast<Probe*>(data);
        probe->sent = true;
        probe->app->emit("quit-probe", "null");
        return G_SOURCE_REMOVE;
      },
      &probe);
  ASSERT_TRUE(loop_ends());
  EXPECT_TRUE(probe.sent) << "the loop ended before the page could answer";
  EXPECT_EQ(app_->exit_status(), 0);
}

TEST_F(BeforeQuit, APageThatNeverAnswersHoldsTheExitNoLonger) {
  ASSERT_TRUE(evaluate(*app_, R"(
      window.__VELDRIN_BEFORE_QUIT__ = () => new Promise(() => {});
      return true;)"));
  app_->exit(0);
  EXPECT_TRUE(loop_ends());
}

TEST_F(BeforeQuit, APageWhoseWebProcessIsGoneHoldsNothing) {
  webkit_web_view_terminate_web_process(app_->web_view());
  app_->exit(0);
  EXPECT_TRUE(loop_ends());
}

}  // namespace
}  // namespace veldrin::testing
