// What a player meets in the real window: its first frames before the page paints, a page
// whose web process dies, and where the folder dialog opens. Each test starts the host
// afresh, so each runs in a process of its own (as ctest runs them).
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "config/embedded_assets.h"
#include "gui_support.h"
#include "host/linux/page_recovery.h"
#include "launcher/run.h"

namespace veldrin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A private home, removed when the process ends.
struct FreshHome {
  std::string path = use_fresh_home();
  ~FreshHome() { fs::remove_all(path); }
};

bool& launched_before() {
  static bool launched = false;
  return launched;
}

#define VELDRIN_REQUIRE_FIRST_HOST()                                                        \
  do {                                                                                      \
    VELDRIN_REQUIRE_DESKTOP();                                                              \
    if (launched_before()) GTEST_SKIP() << "one host per process: run with --gtest_filter"; \
    launched_before() = true;                                                               \
  } while (false)

fs::path screenshot_path(const std::string& name) { return fs::path(VELDRIN_SCREENSHOTS) / name; }

void save_screenshot(GdkPixbuf* pixels, const std::string& name) {
  std::error_code ignored;
  fs::create_directories(screenshot_path(name).parent_path(), ignored);
  EXPECT_TRUE(gdk_pixbuf_save(pixels, screenshot_path(name).c_str(), "png", nullptr, nullptr));
}

// The window's pixels as the X server holds them now; nothing while it is not shown.
GdkPixbuf* capture(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr || !gdk_window_is_viewable(surface)) return nullptr;
  gdk_display_sync(gdk_window_get_display(surface));
  return gdk_pixbuf_get_from_window(surface, 0, 0, gdk_window_get_width(surface),
                                    gdk_window_get_height(surface));
}

// Pixels with every channel at half brightness or more: the toolkit's light grey theme
// background and the webview's default white, never the page's near-black.
int light_pixels(GdkPixbuf* pixels) {
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  const int stride = gdk_pixbuf_get_rowstride(pixels);
  const guchar* data = gdk_pixbuf_read_pixels(pixels);
  int light = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x) {
      const guchar* pixel = data + y * stride + x * channels;
      if (pixel[0] >= 0x80 && pixel[1] >= 0x80 && pixel[2] >= 0x80) ++light;
    }
  }
  return light;
}

// The frames painted from the window's mapping until the page's document arrives, while
// nothing of the page can have been drawn yet.
struct EarlyFrames {
  GtkWidget* window = nullptr;
  bool mapped = false;
  bool committed = false;
  std::vector<GdkPixbuf*> shots;

  ~EarlyFrames() {
    for (GdkPixbuf* shot : shots) g_object_unref(shot);
  }
};

TEST(FirstFrames, HoldNoLightPixelsBeforeThePagePaints) {
  VELDRIN_REQUIRE_FIRST_HOST();
  static FreshHome home;
  host::AppBuilder builder = launcher::make_launcher_builder(false);
  builder.setup = nullptr;
  auto launched = host::gtk::GtkApp::launch(
      std::move(builder), config::build_app_context(config::embedded_asset_set()));
  ASSERT_TRUE(launched) << launched.error();
  host::gtk::GtkApp* app = *launched;

  // The window is realized and its mapping asked for; nothing has been painted yet.
  EarlyFrames frames;
  frames.window = GTK_WIDGET(app->main_window().gtk_window());
  g_signal_connect(frames.window, "map-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<EarlyFrames*>(data)->mapped = true;
                     return FALSE;
                   }),
                   &frames);
  g_signal_connect(app->web_view(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       static_cast<EarlyFrames*>(data)->committed = true;
                     }
                   }),
                   &frames);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(frames.window);
  ASSERT_NE(clock, nullptr);
  const gulong painted =
      g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                         auto* frames = static_cast<EarlyFrames*>(data);
                         if (!frames->mapped || frames->committed || frames->shots.size() >= 20)
                           return;
                         if (GdkPixbuf* shot = capture(frames->window))
                           frames->shots.push_back(shot);
                       }),
                       &frames);

  ASSERT_TRUE(run_until([&] { return frames.committed; }));
  g_signal_handler_disconnect(clock, painted);
  ASSERT_FALSE(frames.shots.empty()) << "no frame was painted before the page's document came";
  save_screenshot(frames.shots.front(), "first-frame.png");
  for (std::size_t i = 0; i < frames.shots.size(); ++i) {
    EXPECT_EQ(light_pixels(frames.shots[i]), 0) << "frame " << i << " of " << frames.shots.size();
  }
}

// The visible child of the window's content when it is the plain message, else "".
std::string shown_message(host::gtk::GtkApp& app) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(app.main_window().gtk_window()));
  if (content == nullptr || !GTK_IS_STACK(content)) return "";
  GtkWidget* shown = gtk_stack_get_visible_child(GTK_STACK(content));
  if (shown == nullptr || !GTK_IS_LABEL(shown) || !gtk_widget_get_mapped(shown)) return "";
  return gtk_label_get_text(GTK_LABEL(shown));
}

// Kills the page's web processes; their ids.
std::set<std::string> kill_page_processes() {
  std::set<std::string> killed;
  for (const std::string& pid : descendants_running("WebKitWebProcess")) {
    if (kill(std::stoi(pid), SIGKILL) == 0) killed.insert(pid);
  }
  return killed;
}

TEST(PageRecovery, ComesBackAfterItsProcessIsKilledAndEndsOnAMessageWhenItKeepsDying) {
  VELDRIN_REQUIRE_FIRST_HOST();
  static FreshHome home;
  host::gtk::GtkApp* app = launch_test_app();
  ASSERT_NE(app, nullptr) << "the host did not start";

  std::set<std::string> killed;
  for (int reload = 1; reload <= host::gtk::ReloadBudget::kReloads; ++reload) {
    std::set<std::string> now_killed = kill_page_processes();
    ASSERT_FALSE(now_killed.empty()) << "no page process before kill " << reload;
    killed.insert(now_killed.begin(), now_killed.end());
    // Back within 15 s: a new process with the page loaded in it, whose bridge answers.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    ASSERT_TRUE(run_until(
        [&] {
          for (const std::string& pid : descendants_running("WebKitWebProcess")) {
            if (!killed.contains(pid)) return !webkit_web_view_is_loading(app->web_view());
          }
          return false;
        },
        15s))
        << "the page did not come back after kill " << reload;
    std::optional<Json> health =
        evaluate(*app, "return await window.__VELDRIN_HOST__.invoke('launcher_health');");
    ASSERT_TRUE(health.has_value()) << "after kill " << reload;
    EXPECT_EQ(*health, Json::parse(R"({"native_services_ready":true,"phase":1})"));
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "after kill " << reload;
    EXPECT_EQ(shown_message(*app), "");
  }

  // A fourth death within the minute: the message, and no page process started again.
  ASSERT_FALSE(kill_page_processes().empty());
  EXPECT_TRUE(run_until([&] { return shown_message(*app) == host::gtk::kPageLostMessage; }, 15s));
  run_for(1s);
  EXPECT_EQ(shown_message(*app), host::gtk::kPageLostMessage);
  EXPECT_TRUE(descendants_running("WebKitWebProcess").empty());
  GdkPixbuf* shot = capture(GTK_WIDGET(app->main_window().gtk_window()));
  ASSERT_NE(shot, nullptr);
  save_screenshot(shot, "page-lost-message.png");
  g_object_unref(shot);
}

TEST(ReloadBudget, AllowsThreeReloadsWithinAMinute) {
  using Clock = host::gtk::ReloadBudget::Clock;
  const Clock::time_point start{};
  host::gtk::ReloadBudget budget;
  EXPECT_TRUE(budget.take(start));
  EXPECT_TRUE(budget.take(start + 10s));
  EXPECT_TRUE(budget.take(start + 20s));
  EXPECT_FALSE(budget.take(start + 59s));
  // The first reload is a minute old: one more fits, then the window is full again.
  EXPECT_TRUE(budget.take(start + 60s));
  EXPECT_FALSE(budget.take(start + 61s));
  EXPECT_TRUE(budget.take(start + 200s));
}

// Opens the folder dialog as the page does; the folder the dialog shows first.
std::string folder_the_dialog_opens_in(host::gtk::GtkApp& app) {
  std::optional<Json> asked = evaluate(app, R"(
      window.__VELDRIN_HOST__.invoke('plugin:dialog|open',
          {options: {directory: true, multiple: false, title: 'Choose a folder'}});
      return true;)");
  EXPECT_TRUE(asked.has_value());
  GtkWidget* dialog = nullptr;
  if (!run_until([&] { return (dialog = open_file_chooser()) != nullptr; })) return "(no dialog)";
  // The chooser tells its folder once it has begun to load it.
  std::string shown = "(none)";
  run_until(
      [&] {
        g_autofree gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        if (folder != nullptr) shown = folder;
        return folder != nullptr;
      },
      5s);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  run_until([] { return open_file_chooser() == nullptr; });
  return shown;
}

TEST(FolderDialog, OpensBesideTheInstallationOrElseInTheHomeFolder) {
  VELDRIN_REQUIRE_FIRST_HOST();
  static FreshHome home;
  host::gtk::GtkApp* app = launch_test_app();
  ASSERT_NE(app, nullptr) << "the host did not start";

  EXPECT_EQ(folder_the_dialog_opens_in(*app), home.path);

  const fs::path games = fs::path(home.path) / "games";
  const fs::path data = fs::path(home.path) / "data" / "com.veldrin.launcher";
  fs::create_directories(games / "Veldrin");
  fs::create_directories(data);
  std::ofstream(data / "game-installation.json") << Json{
      {"version", "1.4.2"},
      {"installPath", (games / "Veldrin").string()},
      {"executable", "veldrin"}}.dump();
  EXPECT_EQ(folder_the_dialog_opens_in(*app), games.string());

  // An installation whose folder's parent is gone: the home folder again.
  fs::remove_all(games);
  EXPECT_EQ(folder_the_dialog_opens_in(*app), home.path);
}

}  // namespace
}  // namespace veldrin::testing
