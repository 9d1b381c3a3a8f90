#include <gtest/gtest.h>

#include "app/window_commands.h"
#include "support/fake_app.h"

namespace veldrin::app {
namespace {

using testing::FakeApp;

TEST(GuardedQuit, ExitsWithZeroWhenNothingIsBusy) {
  FakeApp app;
  EXPECT_TRUE(desktop_quit(app));
  EXPECT_EQ(app.exit_status, 0);
  EXPECT_TRUE(app.recorded_events().empty());
}

TEST(GuardedQuit, RefusesWhileAnythingIsBusyAndShowsTheWindow) {
  for (int busy = 0; busy < 3; ++busy) {
    FakeApp app;
    app.window.visible = false;
    app.window.minimized = true;
    if (busy == 0) host::managed_state<download::DownloadManager>(app)->active = true;
    if (busy == 1) host::managed_state<game::GameProcessManager>(app)->running = true;
    if (busy == 2) host::managed_state<updater::LauncherUpdater>(app)->in_progress = true;
    Status quit = desktop_quit(app);
    ASSERT_FALSE(quit);
    EXPECT_EQ(quit.error(), kQuitBlocked);
    EXPECT_FALSE(app.exit_status);
    EXPECT_TRUE(app.window.visible);
    EXPECT_FALSE(app.window.minimized);
    auto events = app.recorded_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "launcher-quit-blocked");
    EXPECT_EQ(events[0].second, R"("Close Veldrin or wait for the active task before quitting.")");
  }
}

TEST(WindowCommands, MapEachFailureToItsSentence) {
  struct Row {
    Status (*command)(host::AppHandle&);
    const char* failing;
    bool maximized;
    const char* sentence;
  };
  const Row rows[] = {
      {desktop_hide, "hide", false, "The launcher window could not be hidden."},
      {desktop_show, "show", false, "The launcher window could not be shown."},
      {desktop_show, "focus", false, "The launcher window could not be focused."},
      {desktop_minimize, "minimize", false, "The launcher window could not be minimized."},
      {desktop_start_dragging, "start_dragging", false, "The launcher window could not be moved."},
      {desktop_toggle_maximize, "maximize", false, "The launcher window could not be maximized."},
      {desktop_toggle_maximize, "unmaximize", true, "The launcher window could not be restored."},
  };
  for (const Row& row : rows) {
    FakeApp app;
    app.window.failing = {row.failing};
    app.window.maximized = row.maximized;
    Status result = row.command(app);
    ASSERT_FALSE(result) << row.sentence;
    EXPECT_EQ(result.error(), row.sentence);
  }
  FakeApp unreadable;
  unreadable.window.state_unreadable = true;
  EXPECT_EQ(desktop_toggle_maximize(unreadable).error(),
            "The launcher window state is unavailable.");
  FakeApp windowless;
  windowless.has_window = false;
  EXPECT_EQ(desktop_show(windowless).error(), "The launcher window is unavailable.");
}

TEST(WindowCommands, ShowIgnoresUnminimizeFailureAndToggleFlips) {
  FakeApp app;
  app.window.failing = {"unminimize"};
  EXPECT_TRUE(desktop_show(app));
  EXPECT_TRUE(desktop_toggle_maximize(app));
  EXPECT_TRUE(app.window.maximized);
  EXPECT_TRUE(desktop_toggle_maximize(app));
  EXPECT_FALSE(app.window.maximized);
}

// The page's close button and the window's close hide the window while a tray host could
// bring it back; without one both are the guarded quit, whichever the host was at the last
// close.
TEST(CloseRule, HidesWithATrayHostAndQuitsGuardedWithoutOne) {
  enum class Close { kPageButton, kWindowClose };
  for (Close close : {Close::kPageButton, Close::kWindowClose}) {
    auto request_close = [close](FakeApp& app) {
      if (close == Close::kPageButton) {
        (void)desktop_hide(app);
      } else {
        host::WindowEvent event{host::WindowEventKind::kCloseRequested};
        handle_window_event(app, app.window, event);
        EXPECT_TRUE(event.close_prevented);
      }
    };
    FakeApp app;
    request_close(app);
    EXPECT_FALSE(app.window.visible);
    EXPECT_FALSE(app.exit_status);

    // The tray host leaves while the download runs: the close is refused as a quit.
    app.window.tray_available = false;
    host::managed_state<download::DownloadManager>(app)->active = true;
    request_close(app);
    EXPECT_TRUE(app.window.visible);
    EXPECT_FALSE(app.window.minimized);
    EXPECT_FALSE(app.exit_status);
    auto events = app.recorded_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "launcher-quit-blocked");

    host::managed_state<download::DownloadManager>(app)->active = false;
    request_close(app);
    EXPECT_EQ(app.exit_status, 0);
  }
}

}  // namespace
}  // namespace veldrin::app
