// The real host over GTK and WebKitGTK with the real context, driven from the page.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window_commands.h"
#include "fake_pointer.h"
#include "gui_support.h"

namespace veldrin::testing {
namespace {

using namespace std::chrono_literals;

class HostWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!desktop_available()) return;
    home_ = use_fresh_home();
    app_ = launch_test_app();
  }

  static void TearDownTestSuite() {
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }

  void SetUp() override {
    VELDRIN_REQUIRE_DESKTOP();
    ASSERT_NE(app_, nullptr) << "the host did not start";
  }

  Json page(const std::string& body) {
    std::optional<Json> result = evaluate(*app_, body);
    EXPECT_TRUE(result.has_value()) << body;
    return result.value_or(Json());
  }

  GdkWindowState window_state() {
    return gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(gtk_window())));
  }
  GtkWindow* gtk_window() { return app_->main_window().gtk_window(); }

  static inline host::gtk::GtkApp* app_ = nullptr;
  static inline std::string home_;
};

TEST_F(HostWindow, ServesThePageFromItsPrivateSecureOrigin) {
  Json seen = page(R"(return {
      origin: document.location.origin,
      secure: window.isSecureContext,
      uuid: typeof crypto.randomUUID(),
      bridge: typeof window.__VELDRIN_HOST__.invoke,
      notifications: Notification.permission,
    };)");
  EXPECT_EQ(seen["origin"], "veldrin://localhost");
  EXPECT_EQ(seen["secure"], true);
  EXPECT_EQ(seen["uuid"], "string");
  EXPECT_EQ(seen["bridge"], "function");
  EXPECT_EQ(seen["notifications"], "granted");
}

TEST_F(HostWindow, AnswersCommandsWithTheirJson) {
  EXPECT_EQ(page("return await window.__VELDRIN_HOST__.invoke('launcher_health');"),
            Json::parse(R"({"native_services_ready":true,"phase":1})"));
  EXPECT_EQ(page("return await window.__VELDRIN_HOST__.invoke("
                 "'plugin:notification|is_permission_granted', {});"),
            true);
}

TEST_F(HostWindow, RejectsFailedCommandsWithThePlainText) {
  struct Case {
    const char* call;
    const char* rejection;
  };
  const Case cases[] = {
      // No button press is held, so there is nothing to move the window with.
      {"invoke('desktop_start_dragging')", "The launcher window could not be moved."},
      {"invoke('nope')", "Command nope not found"},
      {"invoke('Launch_game', {})", "Command Launch_game not found"},
      {"invoke('plugin:updater|check', {})", "Command plugin:updater|check not allowed by ACL"},
      {"invoke('plugin:window|close', {})", "Command plugin:window|close not allowed by ACL"},
      {"invoke('plugin:window|is_maximized', {})", "Command plugin:window|is_maximized not found"},
      {"invoke('start_game_install', {game: {}})",
       "invalid args `installPath` for command `start_game_install`: command start_game_install "
       "missing required key installPath"},
      // A typed array is a bytes payload, which no JSON argument can be read from.
      {"invoke('store_auth_session', new Uint8Array([1, 2, 3]))",
       "invalid args `session` for command `store_auth_session`: command store_auth_session "
       "expected a value for key session but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    Json seen = page(std::string("try { await window.__VELDRIN_HOST__.") + c.call +
                     "; return 'resolved'; } catch (e) { return {type: typeof e, value: e}; }");
    EXPECT_EQ(seen["type"], "string") << c.call;
    EXPECT_EQ(seen["value"], c.rejection) << c.call;
  }
}

TEST_F(HostWindow, DeliversEventsFromWorkerThreadsInOrderToEveryListener) {
  ASSERT_EQ(page(R"(
      window.received = [];
      window.second = 0;
      window.markers = 0;
      const host = window.__VELDRIN_HOST__;
      window.sequenceId = await host.listen('test-sequence', (e) => window.received.push(e));
      await host.listen('test-sequence', () => { window.second += 1; });
      window.goneId = await host.listen('test-gone', () => { window.gone = true; });
      await host.listen('test-marker', () => { window.markers += 1; });
      await host.unlisten('test-gone', window.goneId);
      return true;)"),
            true);

  constexpr int kPerSender = 150;
  auto send = [](int sender) {
    for (int n = 0; n < kPerSender; ++n) {
      app_->emit("test-sequence", to_compact_text(Json{{"sender", sender}, {"n", n}}));
      if (n == kPerSender / 2) app_->emit("test-gone", "null");
    }
    app_->emit("test-marker", "null");
  };
  std::thread first(send, 1), second(send, 2);
  first.join();
  second.join();

  ASSERT_TRUE(run_until([&] { return page("return window.markers;") == 2; }));
  Json seen = page(R"(return {
      received: window.received, second: window.second, gone: window.gone === true,
      sequenceId: window.sequenceId };)");
  EXPECT_EQ(seen["second"], 2 * kPerSender);
  EXPECT_FALSE(seen["gone"]) << "an unlistened event was delivered";
  ASSERT_EQ(seen["received"].size(), 2u * kPerSender);
  int next[3] = {0, 0, 0};
  for (const Json& event : seen["received"]) {
    EXPECT_EQ(event["event"], "test-sequence");
    EXPECT_EQ(event["id"], seen["sequenceId"]);
    int sender = event["payload"]["sender"].get<int>();
    EXPECT_EQ(event["payload"]["n"], next[sender]) << "sender " << sender << " out of order";
    next[sender] = event["payload"]["n"].get<int>() + 1;
  }
}

TEST_F(HostWindow,
       RunsEachEventOfABurstAfterTheLastOnesMicrotasksAndAnUnreadablePayloadLosesOnlyItself) {
  // A listener that finds its flag set runs before the microtask the one before it queued.
  ASSERT_EQ(page(R"(
      window.burst = [];
      window.deliveries = 0;
      window.inDelivery = false;
      window.broken = 0;
      window.markers = 0;
      const host = window.__VELDRIN_HOST__;
      await host.listen('test-burst', (e) => {
        if (!window.inDelivery) {
          window.inDelivery = true;
          window.deliveries += 1;
          queueMicrotask(() => { window.inDelivery = false; });
        }
        window.burst.push(e.payload);
      });
      await host.listen('test-broken', () => { window.broken += 1; });
      await host.listen('test-marker', () => { window.markers += 1; });
      return true;)"),
            true);

  constexpr int kBurst = 200;
  for (int n = 0; n < kBurst; ++n) {
    app_->emit("test-burst", std::to_string(n));
    if (n == kBurst / 2) app_->emit("test-broken", "{");
  }
  app_->emit("test-burst", "\"\xff\"");
  app_->emit("test-marker", "null");

  ASSERT_TRUE(run_until([&] { return page("return window.markers;") == 1; }));
  Json seen = page(
      "return {burst: window.burst, deliveries: window.deliveries, "
      "broken: window.broken};");
  ASSERT_EQ(seen["burst"].size(), kBurst + 1u);
  for (int n = 0; n < kBurst; ++n) EXPECT_EQ(seen["burst"][n], n);
  EXPECT_EQ(seen["burst"][kBurst], "\xef\xbf\xbd");
  EXPECT_EQ(seen["broken"], 0);
  // A batch carries many events, but the page sees each as if it had come alone, so that what
  // each one changes is drawn.
  EXPECT_EQ(seen["deliveries"], kBurst + 1);
}

TEST_F(HostWindow, DropsTheListenersOfTheOldDocumentOnANewOne) {
  ASSERT_EQ(page("await window.__VELDRIN_HOST__.listen('test-old', () => {}); return true;"), true);
  webkit_web_view_reload(app_->web_view());
  ASSERT_TRUE(run_until([&] { return !webkit_web_view_is_loading(app_->web_view()); }));
  // The new document numbers its callbacks afresh, so a kept listener of the old one would
  // reach whichever new callback got the same number.
  ASSERT_EQ(page(R"(
      window.wrong = 0;
      window.markers = 0;
      await window.__VELDRIN_HOST__.listen('test-new', () => { window.wrong += 1; });
      await window.__VELDRIN_HOST__.listen('test-marker', () => { window.markers += 1; });
      return true;)"),
            true);
  app_->emit("test-old", "1");
  app_->emit("test-marker", "null");
  ASSERT_TRUE(run_until([&] { return page("return window.markers;") == 1; }));
  EXPECT_EQ(page("return window.wrong;"), 0);
}

TEST_F(HostWindow, RefusesNavigationAndWindowsToOtherOrigins) {
  ASSERT_EQ(page("window.stillHere = true; return true;"), true);
  EXPECT_EQ(page("return window.open('https://example.invalid/') === null;"), true);
  page("window.location.href = 'file:///etc/hostname'; return true;");
  page(
      "const frame = document.createElement('iframe'); frame.src = 'https://example.invalid/';"
      "document.body.appendChild(frame); return true;");
  webkit_web_view_load_uri(app_->web_view(), "https://example.invalid/");
  run_for(1500ms);
  EXPECT_STREQ(webkit_web_view_get_uri(app_->web_view()), "veldrin://localhost/");
  Json seen = page("return {here: window.stillHere === true, origin: document.location.origin};");
  EXPECT_EQ(seen["here"], true) << "the document was replaced";
  EXPECT_EQ(seen["origin"], "veldrin://localhost");
}

TEST_F(HostWindow, OpensAtItsSizeAndKeepsTheMinimum) {
  gint width = 0, height = 0;
  gtk_window_get_size(gtk_window(), &width, &height);
  EXPECT_EQ(width, 1440);
  EXPECT_EQ(height, 900);
  EXPECT_STREQ(gtk_window_get_title(gtk_window()), "Veldrin Launcher");
  // No title bar, neither the window manager's nor GTK's: the page begins as close to the
  // window's top as to its side.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(gtk_window()));
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  gint page_x = 0, page_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(app_->web_view())), &page_x, &page_y);
  EXPECT_EQ(page_y - frame.y, page_x - frame.x);
  EXPECT_EQ(frame.width, gdk_window_get_width(surface)) << "the window manager drew a frame";

  // The request is held to the minimum: the window shrinks only that far.
  gtk_window_resize(gtk_window(), 500, 400);
  run_until(
      [&] {
        gtk_window_get_size(gtk_window(), &width, &height);
        return width != 1440 || height != 900;
      },
      5s);
  run_for(200ms);
  EXPECT_GE(gtk_widget_get_allocated_width(GTK_WIDGET(gtk_window())), 1040);
  EXPECT_GE(gtk_widget_get_allocated_height(GTK_WIDGET(gtk_window())), 720);
  gtk_window_resize(gtk_window(), 1440, 900);
}

TEST_F(HostWindow, MaximizesRestoresMinimizesAndShowsTheRealWindow) {
  ASSERT_TRUE(app::desktop_toggle_maximize(*app_));
  EXPECT_TRUE(run_until([&] { return (window_state() & GDK_WINDOW_STATE_MAXIMIZED) != 0; }));
  EXPECT_EQ(app_->main_window().is_maximized(), true);

  ASSERT_TRUE(app::desktop_toggle_maximize(*app_));
  EXPECT_TRUE(run_until([&] { return (window_state() & GDK_WINDOW_STATE_MAXIMIZED) == 0; }));
  EXPECT_EQ(app_->main_window().is_maximized(), false);

  ASSERT_TRUE(app::desktop_minimize(*app_));
  EXPECT_TRUE(run_until([&] { return (window_state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }));
  ASSERT_TRUE(app::desktop_show(*app_));
  EXPECT_TRUE(run_until([&] {
    return (window_state() & GDK_WINDOW_STATE_ICONIFIED) == 0 &&
           gtk_widget_is_visible(GTK_WIDGET(gtk_window()));
  }));
}

TEST_F(HostWindow, HidesOnACloseRequestAndKeepsThePageRunning) {
  ASSERT_EQ(page("window.beforeClose = 41; return true;"), true);
  gtk_window_close(gtk_window());
  EXPECT_TRUE(run_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(gtk_window())); }));
  EXPECT_EQ(page("return window.beforeClose + 1;"), 42);

  ASSERT_TRUE(app::desktop_show(*app_));
  EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(gtk_window())) != 0; }));
}

// Presses just outside the page, where the window's own frame is, and drags as a user would.
TEST_F(HostWindow, ResizesFromItsRightEdgeAndItsBottomRightCorner) {
  struct Case {
    const char* where;
    bool at_bottom = false;  // the corner, else the middle of the right edge
    int dx = 0, dy = 0;
    bool wider = false, taller = false, to_minimum = false;
  };
  const Case cases[] = {
      {.where = "right edge", .dx = 120, .dy = 40, .wider = true},
      {.where = "bottom-right corner",
       .at_bottom = true,
       .dx = 100,
       .dy = 60,
       .wider = true,
       .taller = true},
      {.where = "bottom-right corner inwards",
       .at_bottom = true,
       .dx = -700,
       .dy = -500,
       .to_minimum = true},
  };
  FakePointer pointer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    gtk_window_resize(gtk_window(), 1440, 900);
    run_until([&] { return gtk_widget_get_allocated_width(GTK_WIDGET(app_->web_view())) == 1440; });
    run_for(300ms);
    gint page_x = 0, page_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(app_->web_view())), &page_x, &page_y);
    const int x = page_x + 1440 + 2, y = c.at_bottom ? page_y + 900 + 2 : page_y + 450;

    pointer.move_to(x, y);
    run_for(100ms);
    pointer.button(true);
    run_for(200ms);
    for (int step = 1; step <= 10; ++step) {
      pointer.move_to(x + c.dx * step / 10, y + c.dy * step / 10);
      run_for(30ms);
    }
    pointer.button(false);
    gint width = 0, height = 0;
    run_until(
        [&] {
          gtk_window_get_size(gtk_window(), &width, &height);
          return width != 1440 || height != 900;
        },
        3s);
    run_for(300ms);
    gtk_window_get_size(gtk_window(), &width, &height);
    if (c.to_minimum) {
      EXPECT_EQ(width, 1040);
      EXPECT_EQ(height, 720);
      continue;
    }
    EXPECT_EQ(width > 1440 + c.dx / 2, c.wider) << width;
    EXPECT_EQ(height > 900 + c.dy / 2, c.taller) << height;
    if (!c.taller) {
      EXPECT_EQ(height, 900);
    }
  }
  gtk_window_resize(gtk_window(), 1440, 900);
  run_for(300ms);
}

// What the tray does when its host leaves while the window is hidden.
TEST_F(HostWindow, AHiddenWindowMinimizedThenShownWaitsOnTheTaskBar) {
  ASSERT_TRUE(app::desktop_hide(*app_));
  ASSERT_TRUE(run_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(gtk_window())); }));
  EXPECT_FALSE(app_->main_window().is_visible());

  ASSERT_TRUE(app_->main_window().minimize());
  ASSERT_TRUE(app_->main_window().show());
  EXPECT_TRUE(run_until([&] {
    return gtk_widget_get_mapped(GTK_WIDGET(gtk_window())) &&
           (window_state() & GDK_WINDOW_STATE_ICONIFIED) != 0;
  }));
  run_for(300ms);
  EXPECT_NE(window_state() & GDK_WINDOW_STATE_ICONIFIED, 0) << "the window came up restored";
  EXPECT_TRUE(app_->main_window().is_visible());

  ASSERT_TRUE(app::desktop_show(*app_));
  EXPECT_TRUE(run_until([&] { return (window_state() & GDK_WINDOW_STATE_ICONIFIED) == 0; }));
}

TEST_F(HostWindow, MovesAndMaximizesFromTheDragRegion) {
  ASSERT_EQ(page(R"(
      const region = document.createElement('div');
      region.id = 'test-drag-region';
      region.setAttribute('data-drag-region', '');
      region.style.cssText = 'position:fixed;inset:0;z-index:2147483647';
      document.body.appendChild(region);
      return true;)"),
            true);
  run_for(200ms);
  gint x = 0, y = 0;
  gtk_window_get_position(gtk_window(), &x, &y);

  FakePointer pointer;
  pointer.move_to(x + 400, y + 300);
  run_for(100ms);
  pointer.button(true);
  run_for(400ms);
  // The page's own header handler asks too, during the same press.
  const std::string drag_from_page =
      "try { return {value: await window.__VELDRIN_HOST__.invoke('desktop_start_dragging')}; }"
      " catch (e) { return {error: e}; }";
  EXPECT_EQ(page(drag_from_page), Json({{"value", nullptr}}));
  for (int step = 1; step <= 10; ++step) {
    pointer.move_to(x + 400 + step * 12, y + 300 + step * 8);
    run_for(30ms);
  }
  pointer.button(false);
  gint moved_x = 0, moved_y = 0;
  EXPECT_TRUE(run_until(
      [&] {
        gtk_window_get_position(gtk_window(), &moved_x, &moved_y);
        return moved_x != x || moved_y != y;
      },
      3s))
      << "a press on the drag region did not move the window";
  // Released, the press can move nothing any more.
  EXPECT_EQ(page(drag_from_page), Json({{"error", "The launcher window could not be moved."}}));

  // A double press there toggles maximize.
  run_for(600ms);
  pointer.button(true);
  pointer.button(false);
  pointer.button(true);
  pointer.button(false);
  EXPECT_TRUE(run_until([&] { return (window_state() & GDK_WINDOW_STATE_MAXIMIZED) != 0; }, 5s));

  page("document.getElementById('test-drag-region').remove(); return true;");
  gtk_window_unmaximize(gtk_window());
  run_until([&] { return (window_state() & GDK_WINDOW_STATE_MAXIMIZED) == 0; });
}

TEST_F(HostWindow, AnswersTheFolderDialogWhenItClosesWhileThePageRuns) {
  auto ask = [&] {
    return page(R"(
        window.dialogAnswer = undefined;
        window.__VELDRIN_HOST__.invoke('plugin:dialog|open',
                                       {options: {directory: true, title: 'Install folder'}})
            .then((value) => { window.dialogAnswer = {value}; },
                  (error) => { window.dialogAnswer = {error}; });
        return true;)");
  };
  auto answer = [&] {
    Json seen;
    run_until([&] {
      seen = page("return window.dialogAnswer === undefined ? null : window.dialogAnswer;");
      return !seen.is_null();
    });
    return seen;
  };

  ASSERT_EQ(ask(), true);
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(run_until([&] { return (dialog = open_file_chooser()) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Install folder");
  // No nested loop holds the page: other calls are answered while the dialog is open.
  EXPECT_EQ(page("return (await window.__VELDRIN_HOST__.invoke('launcher_health')).phase;"), 1);
  EXPECT_EQ(page("return window.dialogAnswer === undefined;"), true);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), home_.c_str());
  run_for(300ms);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answer(), Json({{"value", home_}}));

  ASSERT_EQ(ask(), true);
  ASSERT_TRUE(run_until([&] { return (dialog = open_file_chooser()) != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answer(), Json({{"value", nullptr}}));
}

// The page's process runs confined: process and network namespaces of its own, so it sees
// none of the launcher's processes and reaches the network only through WebKit's network
// process.
TEST_F(HostWindow, RunsThePageInAConfinedProcess) {
  namespace fs = std::filesystem;
  std::vector<std::string> page_processes = descendants_running("WebKitWebProcess");
  ASSERT_FALSE(page_processes.empty());
  for (const std::string& pid : page_processes) {
    for (const char* space : {"pid", "net"}) {
      EXPECT_NE(fs::read_symlink(fs::path("/proc") / pid / "ns" / space),
                fs::read_symlink(fs::path("/proc/self/ns") / space))
          << "process " << pid << " shares the launcher's " << space << " namespace";
    }
  }
}

}  // namespace
}  // namespace veldrin::testing
