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

TEST(WindowCommands, HideMinimizesWithoutATrayHost) {
  FakeApp app;
  EXPECT_TRUE(desktop_hide(app));
  EXPECT_FALSE(app.window.visible);
  FakeApp trayless;
  trayless.window.tray_available = false;
  EXPECT_TRUE(desktop_hide(trayless));
  EXPECT_TRUE(trayless.window.visible);
  EXPECT_TRUE(trayless.window.minimized);
  trayless.window.failing = {"minimize"};
  EXPECT_EQ(desktop_hide(trayless).error(), "The launcher window could not be hidden.");
}

TEST(CloseRequest, HidesOrMinimizesWithoutATrayHost) {
  testing::FakeWindow window;
  host::WindowEvent close{host::WindowEventKind::kCloseRequested};
  handle_window_event(window, close);
  EXPECT_TRUE(close.close_prevented);
  EXPECT_FALSE(window.visible);
  testing::FakeWindow trayless;
  trayless.tray_available = false;
  handle_close_requested(trayless);
  EXPECT_TRUE(trayless.visible);
  EXPECT_TRUE(trayless.minimized);
}

}  // namespace
}  // namespace veldrin::app
