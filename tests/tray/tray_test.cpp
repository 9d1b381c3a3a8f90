// The tray item on a private session bus, seen through a tray host of the test's own: a
// StatusNotifierWatcher that records registrations, and calls as a panel would make them.
// Everything is served on this thread's main loop, so the test iterates it while it waits.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tray.h"
#include "support/fake_app.h"
#include "support/main_loop_wait.h"
#include "support/private_bus.h"

namespace veldrin::app {
namespace {

using testing::FakeApp;
using testing::iterate_until;

// Interface names used for item and menu calls; the destination of each call is the service name
// the item registered, held in item_.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// Each call opens a fresh connection to the bus named by DBUS_SESSION_BUS_ADDRESS, so the watcher
// and the test's client are peers separate from the tray; with no error pointer, a failure just
// returns null.
GDBusConnection* new_connection() {
  return g_dbus_connection_new_for_address_sync(
      g_getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// Calls a method and runs the main loop until the answer; nothing on an error.
GVariant* call(GDBusConnection* connection, const std::string& destination, const char* path,
               const char* interface, const char* method, GVariant* arguments) {
  // The reply, when there is one, is owned by the caller; errors are discarded, so a failed call
  // yields null.
  struct Pending {
    GVariant* reply = nullptr;
    bool done = false;
  } pending;
  // The call is asynchronous and the loop is iterated until its callback runs, because the tray
  // answers on this same thread's main loop; a blocking call would stop the loop, and the tray
  // could never reply.
  g_dbus_connection_call(
      connection, destination.c_str(), path, interface, method, arguments, nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        p->done = true;
      },
      &pending);
  // The 5000 ms wait is longer than the call's own 2000 ms timeout, so a call that gets no answer
  // normally ends through the timeout and the callback.
  iterate_until([&] { return pending.done; }, 5000);
  return pending.reply;
}

// A tray host's watcher: owns org.kde.StatusNotifierWatcher and records each registration.
class TestWatcher {
 public:
  ~TestWatcher() { stop(); }

  // Exports the registration method first and only then requests the bus name, so a tray that
  // reacts to the name appearing finds the method already in place. Returns true only when the
  // name request answers 1; a failed call or any other code gives false, and stop() still cleans
  // up.
  bool start() {
    static const char* xml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg name="service" type="s"/></method>
      </interface></node>)";
    connection_ = new_connection();
    if (connection_ == nullptr) return false;
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {&TestWatcher::on_method, nullptr, nullptr, {}};
    object_id_ =
        g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                          info_->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == 1;
  }

  // Returns at once when the watcher was never started or is already stopped, so TearDown and the
  // destructor can both call it. Closing the connection drops the watcher's bus name, which is how
  // the tests make the tray host leave.
  void stop() {
    if (connection_ == nullptr) return;
    g_dbus_connection_unregister_object(connection_, object_id_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(info_);
    connection_ = nullptr;
  }

  // Parallel vectors: entry i of services and entry i of senders come from the same registration
  // call.
  std::vector<std::string> services;  // what each item registered as
  std::vector<std::string> senders;

 private:
  // Copies the borrowed "&s" string before the parameters go away, records the caller's unique
  // name, and answers with an empty reply.
  static void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
                        gpointer data) {
    auto* self = static_cast<TestWatcher*>(data);
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    self->services.emplace_back(service);
    self->senders.emplace_back(sender);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  guint object_id_ = 0;
};

// A 32x32 icon whose every byte tells its position, so that the channel order shows.
config::WindowIcon test_icon() {
  // i*7 wraps modulo 256. The first pixel's bytes are 0,7,14,21 and byte 37 becomes 3, so the four
  // bytes of each pixel differ and any reordering of channels shows up.
  config::WindowIcon icon{32, 32, {}};
  for (int i = 0; i < 32 * 32 * 4; ++i) icon.rgba.push_back(static_cast<std::uint8_t>(i * 7));
  return icon;
}

// One top-level menu item as read back from GetLayout; type defaults to "standard" and disabled to
// false when the item omits those properties.
struct MenuEntry {
  gint32 id;
  std::string type, label;
  bool disabled;
};

class Tray : public ::testing::Test {
 protected:
  // Each test starts with the window hidden, so showing it is a change the tests can wait for.
  void SetUp() override {
    VELDRIN_REQUIRE_PRIVATE_BUS();
    client_ = new_connection();
    ASSERT_NE(client_, nullptr);
    app_.window.visible = false;
  }

  void TearDown() override {
    watcher_.stop();
    if (client_ != nullptr) g_object_unref(client_);
  }

  // Starts the tray host (when asked first), builds the tray and waits for the registration.
  void build_and_register() {
    // Here the watcher owns its name before the tray is built. The waits below cover two separate
    // conditions: the watcher having recorded the call, and the tray counting a host as available.
    ASSERT_TRUE(watcher_.start());
    ASSERT_TRUE(build_tray(app_, test_icon()));
    ASSERT_TRUE(iterate_until([&] { return !watcher_.services.empty(); }));
    ASSERT_TRUE(iterate_until([] { return tray_host_available(); }));
    // The most recent registration's service name becomes the destination of every later item and
    // menu call.
    item_ = watcher_.services.back();
  }

  // Properties.Get answers "(v)"; the inner value is unwrapped and returned owned by the caller,
  // or null when the call failed.
  GVariant* item_property(const char* name) {
    GVariant* reply = call(client_, item_, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                           "Get", g_variant_new("(ss)", kItemInterface, name));
    if (reply == nullptr) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  // The Menu property is an object path, which g_variant_get_string reads like a string; the text
  // is empty when the property can't be read.
  std::string menu_path() {
    GVariant* path = item_property("Menu");
    if (path == nullptr) return "";
    std::string text = g_variant_get_string(path, nullptr);
    g_variant_unref(path);
    return text;
  }

  // The menu's top-level entries, once the menu is exported.
  std::vector<MenuEntry> menu_layout() {
    const std::string path = menu_path();
    GVariant* reply = nullptr;
    // GetLayout is retried until it answers, since the menu may not be exported yet when the item
    // is; the wait uses iterate_until's default limit.
    iterate_until([&] {
      // Parent 0 is the root, depth -1 asks for every level, and an empty property list asks for
      // all properties.
      reply = call(client_, item_, path.c_str(), kMenuInterface, "GetLayout",
                   g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
      return reply != nullptr;
    });
    std::vector<MenuEntry> entries;
    if (reply == nullptr) return entries;
    // The reply is (revision, layout); the layout is (id, properties, children), and each child is
    // a boxed variant holding the same three-part shape.
    GVariant* layout = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      MenuEntry entry{0, "standard", "", false};
      GVariant* properties = nullptr;
      // Passing nullptr for the children skips them, so only top-level items are kept.
      g_variant_get(child, "(i@a{sv}@av)", &entry.id, &properties, nullptr);
      const gchar* text = nullptr;
      gboolean enabled = TRUE;
      if (g_variant_lookup(properties, "type", "&s", &text)) entry.type = text;
      if (g_variant_lookup(properties, "label", "&s", &text)) entry.label = text;
      if (g_variant_lookup(properties, "enabled", "b", &enabled)) entry.disabled = !enabled;
      // No top-level item may carry a shortcut property.
      EXPECT_FALSE(g_variant_lookup_value(properties, "shortcut", nullptr));
      entries.push_back(entry);
      g_variant_unref(properties);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return entries;
  }

  void click(gint32 entry_id) {
    // Sends a "clicked" event for the id with an int32 0 payload and timestamp 0; the menu path is
    // looked up again on every click.
    GVariant* reply =
        call(client_, item_, menu_path().c_str(), kMenuInterface, "Event",
             g_variant_new("(isvu)", entry_id, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
  }

  FakeApp app_;
  TestWatcher watcher_;
  GDBusConnection* client_ = nullptr;
  std::string item_;
};

TEST_F(Tray, RegistersWithItsIdentityTooltipAndIcon) {
  build_and_register();
  // The registered service name is the item interface name, then a dash, then a suffix.
  EXPECT_TRUE(g_str_has_prefix(item_.c_str(), "org.kde.StatusNotifierItem-")) << item_;

  struct Row {
    const char* property;
    const char* text;
  };
  for (Row row : {Row{"Id", "veldrin-tray"}, Row{"Title", "Veldrin Launcher"},
                  Row{"Category", "ApplicationStatus"}, Row{"Status", "Active"}}) {
    GVariant* value = item_property(row.property);
    ASSERT_NE(value, nullptr) << row.property;
    EXPECT_STREQ(g_variant_get_string(value, nullptr), row.text) << row.property;
    g_variant_unref(value);
  }

  GVariant* tooltip = item_property("ToolTip");
  ASSERT_NE(tooltip, nullptr);
  const gchar* title = nullptr;
  // Child 2 of the tooltip structure is its title string.
  g_variant_get_child(tooltip, 2, "&s", &title);
  EXPECT_STREQ(title, "Veldrin Launcher");
  g_variant_unref(tooltip);

  GVariant* is_menu = item_property("ItemIsMenu");
  ASSERT_NE(is_menu, nullptr);
  EXPECT_FALSE(g_variant_get_boolean(is_menu));
  g_variant_unref(is_menu);

  GVariant* pixmaps = item_property("IconPixmap");
  ASSERT_NE(pixmaps, nullptr);
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  gsize size = 0;
  const auto* argb = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  const config::WindowIcon icon = test_icon();
  ASSERT_EQ(size, icon.rgba.size());
  // Each pixel must arrive alpha first, then the first three RGBA bytes in order: the first
  // pixel's 0,7,14,21 must read 21,0,7,14.
  for (gsize pixel = 0; pixel < size; pixel += 4) {
    ASSERT_EQ(argb[pixel], icon.rgba[pixel + 3]) << pixel;  // alpha first
    ASSERT_EQ(argb[pixel + 1], icon.rgba[pixel]) << pixel;
    ASSERT_EQ(argb[pixel + 2], icon.rgba[pixel + 1]) << pixel;
    ASSERT_EQ(argb[pixel + 3], icon.rgba[pixel + 2]) << pixel;
  }
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);
}

TEST_F(Tray, ActivateShowsTheHiddenWindowAndContextMenuDoesNot) {
  build_and_register();
  // The window is marked minimized first, so Activate has to both restore and show it, in the
  // order unminimize, show, focus.
  app_.window.minimized = true;
  GVariant* reply = call(client_, item_, "/StatusNotifierItem", kItemInterface, "ContextMenu",
                         g_variant_new("(ii)", 10, 10));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  // ContextMenu has answered, and the window must still be hidden.
  EXPECT_FALSE(app_.window.visible);

  reply = call(client_, item_, "/StatusNotifierItem", kItemInterface, "Activate",
               g_variant_new("(ii)", 10, 10));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  ASSERT_TRUE(iterate_until([&] { return app_.window.visible; }));
  EXPECT_FALSE(app_.window.minimized);
  EXPECT_EQ(app_.window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

TEST_F(Tray, MenuHasShowSeparatorQuitAndItsClicksAct) {
  build_and_register();
  std::vector<MenuEntry> menu = menu_layout();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].type, "standard");
  EXPECT_EQ(menu[0].label, "Open Veldrin Launcher");
  EXPECT_EQ(menu[1].type, "separator");
  EXPECT_EQ(menu[2].type, "standard");
  EXPECT_EQ(menu[2].label, "Quit Veldrin Launcher");
  EXPECT_FALSE(menu[0].disabled || menu[2].disabled);

  click(menu[0].id);
  ASSERT_TRUE(iterate_until([&] { return app_.window.visible; }));

  // Quit while a download runs: refused, the window shown and the page told.
  app_.window.visible = false;
  {
    // The events list is guarded by app_.mutex, so it is cleared under the lock; otherwise the
    // availability event from registration would be the first one recorded.
    std::lock_guard lock(app_.mutex);
    app_.events.clear();  // the registration's own
  }
  // Setting the download manager's active flag is what makes Quit refuse; clearing it afterwards
  // lets the same click exit with status 0.
  host::managed_state<download::DownloadManager>(app_)->active = true;
  click(menu[2].id);
  ASSERT_TRUE(iterate_until([&] { return !app_.recorded_events().empty(); }));
  EXPECT_EQ(app_.recorded_events()[0].first, "launcher-quit-blocked");
  EXPECT_TRUE(app_.window.visible);
  EXPECT_FALSE(app_.exit_status);

  host::managed_state<download::DownloadManager>(app_)->active = false;
  click(menu[2].id);
  ASSERT_TRUE(iterate_until([&] { return app_.exit_status.has_value(); }));
  EXPECT_EQ(app_.exit_status, 0);
}

TEST_F(Tray, RegistersWhenATrayHostAppearsLaterAndTellsThePageEachChange) {
  using Events = std::vector<std::pair<std::string, std::string>>;
  ASSERT_TRUE(build_tray(app_, test_icon()));
  // A predicate that is never true turns iterate_until into a plain 200 ms wait, during which a
  // registration could happen.
  iterate_until([] { return false; }, 200);
  EXPECT_FALSE(tray_host_available());
  // Building the tray with no host present posts no availability event.
  EXPECT_EQ(app_.recorded_events(), Events{});  // no host has come or gone yet

  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(iterate_until([&] { return !watcher_.services.empty(); }));
  ASSERT_TRUE(iterate_until([] { return tray_host_available(); }));
  // Exactly one event, with the value "true", is expected once the late host receives the
  // registration.
  EXPECT_EQ(app_.recorded_events(), (Events{{"launcher-tray-available", "true"}}));

  // Stopping the watcher releases its name; the tray must then report false and post a second
  // event.
  watcher_.stop();
  EXPECT_TRUE(iterate_until([] { return !tray_host_available(); }));
  EXPECT_EQ(app_.recorded_events(),
            (Events{{"launcher-tray-available", "true"}, {"launcher-tray-available", "false"}}));
}

TEST_F(Tray, AHiddenWindowIsShownMinimizedWhenTheTrayHostLeaves) {
  build_and_register();  // the window is hidden
  // When the host leaves while the window is hidden, the window is minimized and then shown, in
  // that order.
  watcher_.stop();
  ASSERT_TRUE(iterate_until([&] { return app_.window.visible; }));
  EXPECT_TRUE(app_.window.minimized);
  EXPECT_EQ(app_.window.calls, (std::vector<std::string>{"minimize", "show"}));

  // A window that is shown stays as it is when the next host leaves.
  app_.window.calls.clear();
  // The window is still visible from the step above. With the minimized flag cleared, the next
  // host leaving must add nothing to calls.
  app_.window.minimized = false;
  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(iterate_until([] { return tray_host_available(); }));
  watcher_.stop();
  ASSERT_TRUE(iterate_until([] { return !tray_host_available(); }));
  // A 200 ms grace wait gives any late reaction to the departure time to appear in calls.
  iterate_until([] { return false; }, 200);
  EXPECT_TRUE(app_.window.calls.empty());
}

TEST_F(Tray, WithoutAnIconStartUpFails) {
  // Without an icon, building the tray fails with this exact error text.
  Status built = build_tray(app_, std::nullopt);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "The launcher icon is unavailable.");
}

}  // namespace
}  // namespace veldrin::app
