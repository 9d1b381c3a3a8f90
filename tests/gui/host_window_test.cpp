// The real host over GTK and WebKitGTK with the real context, driven from the page.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/window_commands.h"
#include "fake_pointer.h"
#include "gui_support.h"
#include "window_manager.h"

namespace veldrin::testing {
namespace {

// The window's size as the launcher opens it.
constexpr gint kWidth = 1440, kHeight = 900;

// Defines listen() for the script that follows: the page's listen, recorded so that TearDown
// ends the listener whatever the test did.
constexpr const char* kListen = R"(
    const listen = async (event, callback) => {
      const id = await window.__VELDRIN_HOST__.listen(event, callback);
      (window.testListeners ??= []).push([event, id]);
      return id;
    };)";

// A private home, removed when the process ends.
struct FreshHome {
  std::string path = use_fresh_home();
  ~FreshHome() { std::filesystem::remove_all(path); }
};

// One window and one page serve the whole suite: each test starts from the window as it
// opened (shown, not maximized, at its size and place) and ends the listeners it started.
class HostWindow : public ::testing::Test {
 protected:
  // One host for the process, however often the suite runs in it.
  static void SetUpTestSuite() {
    if (!desktop_available() || app_ != nullptr) return;
    static FreshHome home;
    home_ = home.path;
    app_ = launch_test_app();
    if (app_ == nullptr) return;
    GtkWindow* window = app_->main_window().gtk_window();
    run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)) != 0; });
    gtk_window_get_size(window, &opened_width_, &opened_height_);
    gtk_window_get_position(window, &opened_x_, &opened_y_);
  }

  void SetUp() override {
    VELDRIN_REQUIRE_DESKTOP();
    ASSERT_NE(app_, nullptr) << "the host did not start";
    ASSERT_TRUE(put_window_back()) << window_now();
  }

  void TearDown() override {
    if (app_ == nullptr || !desktop_available()) return;
    page(R"(
        for (const [event, id] of window.testListeners ?? []) {
          await window.__VELDRIN_HOST__.unlisten(event, id).catch(() => {});
        }
        window.testListeners = [];
        return true;)");
  }

  // Shows, restores, raises and unmaximizes the window, then gives it its size and place
  // back; true once it is so. Other suites' windows may be over it.
  bool put_window_back() {
    GtkWindow* window = gtk_window();
    if ((window_state() & GDK_WINDOW_STATE_MAXIMIZED) != 0) gtk_window_unmaximize(window);
    gtk_window_present(window);
    // What the window manager says of the window is current once it has caught up: until
    // then it may still hold the window as the previous test left it.
    if (!window_manager_caught_up()) return false;
    // A size asked for while maximized would be lost when the window manager restores it.
    if (!run_until([&] {
          return gtk_widget_get_mapped(GTK_WIDGET(window)) && window_on_top(window) &&
                 !window_manager_state_has(window, "_NET_WM_STATE_HIDDEN") &&
                 (window_state() & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED |
                                    GDK_WINDOW_STATE_WITHDRAWN)) == 0;
        })) {
      return false;
    }
    // The toolkit asks the window manager only for a size or place other than the one it
    // asked for last, which the window manager's own moves and resizes leave as it was: a
    // pixel off first, then the window's own. The toolkit places its resize edges when the
    // size changes, and after a restore from maximized it may have left them hidden.
    auto ask = [&](gint off) {
      gtk_window_resize(window, kWidth + off, kHeight + off);
      gtk_window_move(window, opened_x_ + off, opened_y_ + off);
    };
    auto is_at = [&](gint off) {
      return [&, off] {
        gint width = 0, height = 0, x = 0, y = 0;
        gtk_window_get_size(window, &width, &height);
        gtk_window_get_position(window, &x, &y);
        GtkWidget* view = GTK_WIDGET(app_->web_view());
        return width == kWidth + off && height == kHeight + off && x == opened_x_ + off &&
               y == opened_y_ + off && gtk_widget_get_allocated_width(view) == kWidth + off &&
               gtk_widget_get_allocated_height(view) == kHeight + off;
      };
    };
    ask(1);
    if (!run_until(is_at(1))) return false;
    ask(0);
    return run_until(is_at(0));
  }

  std::string window_now() {
    gint width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    gtk_window_get_position(gtk_window(), &x, &y);
    std::ostringstream text;
    text << "the window is " << width << "x" << height << " at " << x << "," << y << ", state "
         << window_state() << ", visible " << gtk_widget_get_visible(GTK_WIDGET(gtk_window()))
         << ", stacked " << window_stack(gtk_window());
    return text.str();
  }

  // Waits until the window manager has dealt with everything the window asked of it so far:
  // it reads a keep-above request after those, and answers it in the window's state.
  bool window_manager_caught_up() {
    gtk_window_set_keep_above(gtk_window(), TRUE);
    if (!run_until([&] { return window_manager_state_has(gtk_window(), "_NET_WM_STATE_ABOVE"); })) {
      return false;
    }
    gtk_window_set_keep_above(gtk_window(), FALSE);
    if (!run_until(
            [&] { return !window_manager_state_has(gtk_window(), "_NET_WM_STATE_ABOVE"); })) {
      return false;
    }
    // The toolkit then reads every event the server has sent it so far, so that its own
    // state of the window agrees too.
    gdk_display_sync(gdk_display_get_default());
    return run_until([] { return !gdk_events_pending(); });
  }

  // Whether the pointer is on one of the window's resize edges: the toolkit's input-only
  // windows along its frame, each with its resize cursor.
  bool pointer_on_resize_edge() {
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    return under != nullptr &&
           gdk_window_get_parent(under) == gtk_widget_get_window(GTK_WIDGET(gtk_window())) &&
           gdk_window_is_input_only(under) && gdk_window_get_cursor(under) != nullptr;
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
  static inline gint opened_width_ = 0, opened_height_ = 0, opened_x_ = 0, opened_y_ = 0;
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
  ASSERT_EQ(page(std::string(kListen) + R"(
      window.received = [];
      window.second = 0;
      window.gone = false;
      window.markers = 0;
      window.sequenceId = await listen('sequence', (e) => window.received.push(e));
      await listen('sequence', () => { window.second += 1; });
      const goneId = await listen('sequence-gone', () => { window.gone = true; });
      await listen('sequence-end', () => { window.markers += 1; });
      await window.__VELDRIN_HOST__.unlisten('sequence-gone', goneId);
      return true;)"),
            true);

  constexpr int kPerSender = 150;
  auto send = [](int sender) {
    for (int n = 0; n < kPerSender; ++n) {
      app_->emit("sequence", to_compact_text(Json{{"sender", sender}, {"n", n}}));
      if (n == kPerSender / 2) app_->emit("sequence-gone", "null");
    }
    app_->emit("sequence-end", "null");
  };
  std::thread first(send, 1), second(send, 2);
  first.join();
  second.join();

  ASSERT_TRUE(run_until([&] { return page("return window.markers;") == 2; }));
  Json seen = page(R"(return {
      received: window.received, second: window.second, gone: window.gone,
      sequenceId: window.sequenceId };)");
  EXPECT_EQ(seen["second"], 2 * kPerSender);
  EXPECT_FALSE(seen["gone"]) << "an unlistened event was delivered";
  ASSERT_EQ(seen["received"].size(), 2u * kPerSender);
  int next[3] = {0, 0, 0};
  for (const Json& event : seen["received"]) {
    EXPECT_EQ(event["event"], "sequence");
    EXPECT_EQ(event["id"], seen["sequenceId"]);
    int sender = event["payload"]["sender"].get<int>();
    EXPECT_EQ(event["payload"]["n"], next[sender]) << "sender " << sender << " out of order";
    next[sender] = event["payload"]["n"].get<int>() + 1;
  }
}

TEST_F(HostWindow,
       RunsEachEventOfABurstAfterTheLastOnesMicrotasksAndAnUnreadablePayloadLosesOnlyItself) {
  // A listener that finds its flag set runs before the microtask the one before it queued.
  ASSERT_EQ(page(std::string(kListen) + R"(
      window.burst = [];
      window.deliveries = 0;
      window.inDelivery = false;
      window.broken = 0;
      window.markers = 0;
      await listen('burst', (e) => {
        if (!window.inDelivery) {
          window.inDelivery = true;
          window.deliveries += 1;
          queueMicrotask(() => { window.inDelivery = false; });
        }
        window.burst.push(e.payload);
      });
      await listen('burst-broken', () => { window.broken += 1; });
      await listen('burst-end', () => { window.markers += 1; });
      return true;)"),
            true);

  constexpr int kBurst = 200;
  for (int n = 0; n < kBurst; ++n) {
    app_->emit("burst", std::to_string(n));
    if (n == kBurst / 2) app_->emit("burst-broken", "{");
  }
  app_->emit("burst", "\"\xff\"");
  app_->emit("burst-end", "null");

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
  ASSERT_EQ(page(std::string(kListen) + "await listen('reload-old', () => {}); return true;"),
            true);
  webkit_web_view_reload(app_->web_view());
  ASSERT_TRUE(run_until([&] { return !webkit_web_view_is_loading(app_->web_view()); }));
  // The new document numbers its callbacks afresh, so a kept listener of the old one would
  // reach whichever new callback got the same number.
  ASSERT_EQ(page(std::string(kListen) + R"(
      window.wrong = 0;
      window.markers = 0;
      await listen('reload-new', () => { window.wrong += 1; });
      await listen('reload-end', () => { window.markers += 1; });
      return true;)"),
            true);
  app_->emit("reload-old", "1");
  app_->emit("reload-end", "null");
  ASSERT_TRUE(run_until([&] { return page("return window.markers;") == 1; }));
  EXPECT_EQ(page("return window.wrong;"), 0);
}

// The addresses the web views ask the host about, for a navigation or a new window, while it
// lives.
class PolicyQuestions {
 public:
  PolicyQuestions()
      : signal_(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW)),
        hook_(g_signal_add_emission_hook(signal_, 0, &PolicyQuestions::asked, this, nullptr)) {}
  ~PolicyQuestions() { g_signal_remove_emission_hook(signal_, hook_); }
  PolicyQuestions(const PolicyQuestions&) = delete;
  PolicyQuestions& operator=(const PolicyQuestions&) = delete;

  const std::vector<std::string>& uris() const { return uris_; }

 private:
  // Runs before the handlers, with the web view, the decision and its type.
  static gboolean asked(GSignalInvocationHint*, guint, const GValue* values, gpointer self) {
    auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1])));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      static_cast<PolicyQuestions*>(self)->uris_.emplace_back(uri != nullptr ? uri : "");
    }
    return TRUE;
  }

  guint signal_;
  gulong hook_;
  std::vector<std::string> uris_;
};

TEST_F(HostWindow, RefusesNavigationAndWindowsToOtherOrigins) {
  PolicyQuestions asked;
  ASSERT_EQ(page("window.stillHere = true; return true;"), true);
  EXPECT_EQ(page("return window.open('https://example.invalid/') === null;"), true);
  page("window.location.href = 'file:///etc/hostname'; return true;");
  page(
      "const frame = document.createElement('iframe'); frame.src = 'https://example.invalid/';"
      "document.body.appendChild(frame); return true;");
  webkit_web_view_load_uri(app_->web_view(), "https://example.invalid/");
  // The view shows the address asked for until the host has refused it.
  EXPECT_TRUE(run_until([&] {
    const std::vector<std::string>& uris = asked.uris();
    return std::find(uris.begin(), uris.end(), "https://example.invalid/") != uris.end() &&
           !webkit_web_view_is_loading(app_->web_view()) &&
           std::string_view(webkit_web_view_get_uri(app_->web_view())) == "veldrin://localhost/";
  })) << webkit_web_view_get_uri(app_->web_view());
  Json seen = page("return {here: window.stillHere === true, origin: document.location.origin};");
  EXPECT_EQ(seen["here"], true) << "the document was replaced";
  EXPECT_EQ(seen["origin"], "veldrin://localhost");
}

TEST_F(HostWindow, OpensAtItsSizeAndKeepsTheMinimum) {
  EXPECT_EQ(opened_width_, kWidth);
  EXPECT_EQ(opened_height_, kHeight);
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
  EXPECT_TRUE(run_until([&] {
    gint width = 0, height = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    return width == 1040 && height == 720 &&
           gtk_widget_get_allocated_width(GTK_WIDGET(app_->web_view())) == 1040 &&
           gtk_widget_get_allocated_height(GTK_WIDGET(app_->web_view())) == 720;
  })) << window_now();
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

// With the button held, moves the pointer from (x, y) by (dx, dy) in ten steps, then
// releases it, as a user drags. The window manager takes the drag over once the window hands
// it the press and follows the moves made after that: until following() says the window
// follows, the pointer keeps nudging at the first step. False when it never followed.
bool drag_by(FakePointer& pointer, int x, int y, int dx, int dy,
             const std::function<bool()>& following) {
  int nudge = 0;
  const bool followed = run_until([&] {
    nudge = 1 - nudge;
    pointer.move_to(x + dx / 10 + nudge, y + dy / 10);
    return following();
  });
  for (int step = 2; step <= 10; ++step) pointer.move_to(x + dx * step / 10, y + dy * step / 10);
  pointer.button(false);
  return followed;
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
  gint width = 0, height = 0;
  auto read_size = [&] { gtk_window_get_size(gtk_window(), &width, &height); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(put_window_back()) << window_now();
    gint page_x = 0, page_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(app_->web_view())), &page_x, &page_y);
    const int x = page_x + kWidth + 2,
              y = c.at_bottom ? page_y + kHeight + 2 : page_y + kHeight / 2;

    pointer.move_to(x, y);
    ASSERT_TRUE(run_until([&] { return pointer_on_resize_edge(); }))
        << "no resize edge under the pointer at " << x << "," << y;
    pointer.button(true);
    ASSERT_TRUE(drag_by(pointer, x, y, c.dx, c.dy,
                        [&] {
                          read_size();
                          return width != kWidth || height != kHeight;
                        }))
        << "the press started no resize; " << window_now() << " pointer " << x << "," << y;
    const bool resized = run_until([&] {
      read_size();
      if (c.to_minimum) return width == 1040 && height == 720;
      return (width > kWidth + c.dx / 2) == c.wider && (height > kHeight + c.dy / 2) == c.taller &&
             (c.taller || height == kHeight);
    });
    EXPECT_TRUE(resized) << width << "x" << height;
  }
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
  ASSERT_TRUE(window_manager_caught_up());
  EXPECT_TRUE(window_manager_state_has(gtk_window(), "_NET_WM_STATE_HIDDEN"))
      << "the window came up restored";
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
      window.regionPresses = 0;
      region.addEventListener('mousedown', () => { window.regionPresses += 1; });
      document.body.appendChild(region);
      return true;)"),
            true);
  gint x = 0, y = 0;
  gtk_window_get_position(gtk_window(), &x, &y);

  FakePointer pointer;
  pointer.move_to(x + 400, y + 300);
  pointer.button(true);
  ASSERT_TRUE(run_until([&] { return page("return window.regionPresses;") == 1; }))
      << "the press did not reach the drag region";
  // The page's own header handler asks too, during the same press.
  const std::string drag_from_page =
      "try { return {value: await window.__VELDRIN_HOST__.invoke('desktop_start_dragging')}; }"
      " catch (e) { return {error: e}; }";
  EXPECT_EQ(page(drag_from_page), Json({{"value", nullptr}}));
  gint moved_x = 0, moved_y = 0;
  auto read_position = [&] { gtk_window_get_position(gtk_window(), &moved_x, &moved_y); };
  ASSERT_TRUE(drag_by(pointer, x + 400, y + 300, 120, 80, [&] {
    read_position();
    return moved_x != x || moved_y != y;
  })) << "a press on the drag region did not move the window";
  const bool moved = run_until([&] {
    read_position();
    return moved_x == x + 120 && moved_y == y + 80;
  });
  EXPECT_TRUE(moved) << "moved to " << moved_x << "," << moved_y << " from " << x << "," << y;
  // Released, the press can move nothing any more.
  EXPECT_EQ(page(drag_from_page), Json({{"error", "The launcher window could not be moved."}}));

  // A double press there toggles maximize. It is made away from where the drag's press was in
  // the window, so that the toolkit does not count that one as its first half.
  pointer.move_to(x + 120 + 450, y + 80 + 350);
  pointer.button(true);
  pointer.button(false);
  pointer.button(true);
  pointer.button(false);
  EXPECT_TRUE(run_until([&] { return (window_state() & GDK_WINDOW_STATE_MAXIMIZED) != 0; }));
  page("document.getElementById('test-drag-region').remove(); return true;");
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
  // Drawn in the theme's dark variant, as the launcher is, not as a light dialog over it.
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  EXPECT_TRUE(dark);
  // No nested loop holds the page: other calls are answered while the dialog is open.
  EXPECT_EQ(page("return (await window.__VELDRIN_HOST__.invoke('launcher_health')).phase;"), 1);
  EXPECT_EQ(page("return window.dialogAnswer === undefined;"), true);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), home_.c_str());
  ASSERT_TRUE(run_until([&] {
    g_autofree gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    return chosen != nullptr && chosen == home_;
  }));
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
