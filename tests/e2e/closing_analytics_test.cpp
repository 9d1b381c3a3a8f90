// The real launcher on the local web API: the analytics' APP_CLOSED of a sign-in reaches the
// API when the player logs out (before the sign-out ends the API's session) and when the
// launcher is quit from its tray menu (before the process ends).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "launcher_fixture.h"
#include "launcher_session.h"
#include "local_api_process.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

using std::chrono::seconds;

constexpr const char* kSettings =
    "//nav[@aria-label='Main navigation']//button[normalize-space(.)='Settings']";
constexpr const char* kLogOut = "//button[normalize-space(.)='Log out']";

// The analytics events the API recorded, in order: [{userId, batch, event}].
Json recorded_events(const LocalApiProcess& api) {
  Json events = http_request("GET", api.origin() + "/__control/analytics").body["data"]["events"];
  return events.is_array() ? events : Json::array();
}

// The recorded event of that type, waited for a few seconds; null when none came.
Json wait_for_event(const LocalApiProcess& api, const std::string& type) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    for (const Json& recorded : recorded_events(api)) {
      if (recorded["event"]["type"] == type) return recorded;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

// Where in the API's record of requests the first one to that path is; -1 when none is.
long request_index(const LocalApiProcess& api, const std::string& path,
                   const std::string& containing = "") {
  Json requests = http_request("GET", api.origin() + "/__control/requests").body["data"];
  if (!requests.is_array()) return -1;
  for (size_t i = 0; i < requests.size(); ++i) {
    if (requests[i]["path"] != path) continue;
    if (containing.empty() || requests[i]["body"].dump().find(containing) != std::string::npos) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

GVariant* bus_call(GDBusConnection* bus, const std::string& destination, const std::string& path,
                   const char* interface, const char* method, GVariant* arguments) {
  return g_dbus_connection_call_sync(bus, destination.c_str(), path.c_str(), interface, method,
                                     arguments, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
                                     nullptr, nullptr);
}

// Chooses the tray menu's entry with that label on the launcher's tray item, as a panel does
// when the player clicks it; "" once the click was delivered, else why not.
std::string click_tray_entry(int launcher_pid, const std::string& label) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return "no session bus";
  const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(launcher_pid) + "-";
  std::string item;
  for (int attempt = 0; attempt < 50 && item.empty(); ++attempt) {
    g_autoptr(GVariant) names = bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "ListNames", nullptr);
    if (names == nullptr) return "the bus lists no names";
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(names, "(as)", &iter);
    for (const gchar* name = nullptr; g_variant_iter_next(iter, "&s", &name);) {
      if (g_str_has_prefix(name, prefix.c_str())) item = name;
    }
    if (item.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (item.empty()) return "the launcher has no tray item on the bus";

  g_autoptr(GVariant) menu =
      bus_call(bus, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
               g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
  if (menu == nullptr) return "the tray item names no menu";
  g_autoptr(GVariant) menu_path = nullptr;
  g_variant_get(menu, "(v)", &menu_path);
  const std::string path = g_variant_get_string(menu_path, nullptr);

  g_autoptr(GVariant) layout =
      bus_call(bus, item, path, "com.canonical.dbusmenu", "GetLayout",
               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  if (layout == nullptr) return "the tray menu has no layout";
  g_autoptr(GVariant) root = g_variant_get_child_value(layout, 1);
  g_autoptr(GVariant) children = g_variant_get_child_value(root, 2);
  std::optional<gint32> entry;
  for (gsize i = 0; i < g_variant_n_children(children) && !entry; ++i) {
    g_autoptr(GVariant) boxed = g_variant_get_child_value(children, i);
    g_autoptr(GVariant) child = g_variant_get_variant(boxed);
    gint32 id = 0;
    g_autoptr(GVariant) properties = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &id, &properties, nullptr);
    const gchar* text = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &text) && label == text) entry = id;
  }
  if (!entry) return "the tray menu has no entry \"" + label + "\"";

  g_autoptr(GVariant) clicked =
      bus_call(bus, item, path, "com.canonical.dbusmenu", "Event",
               g_variant_new("(isvu)", *entry, "clicked", g_variant_new_int32(0), 0u));
  return clicked == nullptr ? "the tray menu refused the click" : "";
}

class ClosingAnalytics : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    api_.emplace(VELDRIN_SOURCE_DIR, kApiPort);
    ASSERT_EQ(api_->failure(), "");
    ASSERT_EQ(http_request("POST", api_->origin() + "/__control/reset").status, 200);
  }

  // Signs in and waits until the sign-in's APP_STARTED has reached the API; gives it.
  Json signed_in(const Session& session) {
    const std::string failure = sign_in(session, "demo_player", "VeldrinDemo2026");
    EXPECT_EQ(failure, "");
    if (!failure.empty()) return nullptr;
    Json started = wait_for_event(*api_, "APP_STARTED");
    EXPECT_FALSE(started.is_null()) << "the sign-in's APP_STARTED never arrived";
    return started;
  }

  // APP_CLOSED arrived under the same account and sign-in as the APP_STARTED.
  void expect_closed_like(const Json& started) {
    Json closed = wait_for_event(*api_, "APP_CLOSED");
    ASSERT_FALSE(closed.is_null()) << "APP_CLOSED never reached the API; it recorded:\n"
                                   << recorded_events(*api_).dump();
    EXPECT_EQ(closed["userId"], started["userId"]);
    EXPECT_EQ(closed["event"]["sessionId"], started["event"]["sessionId"]);
  }

  std::optional<LocalApiProcess> api_;
};

TEST_F(ClosingAnalytics, ALogOutSendsAppClosedBeforeTheSignOut) {
  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_session(driver, session));
  Json started = signed_in(*session);
  ASSERT_FALSE(started.is_null());

  ASSERT_TRUE(session->click(session->wait_for_xpath(kSettings, seconds(10))));
  ASSERT_TRUE(session->click(session->wait_for_xpath(kLogOut, seconds(10))));
  ASSERT_NE(session->wait_for_css(kIdentifierField, seconds(15)), "")
      << "no sign-in form after logging out; the page shows:\n"
      << session->page_text();

  expect_closed_like(started);
  const long closing = request_index(*api_, "/api/analytics/events", "APP_CLOSED");
  const long sign_out = request_index(*api_, "/api/auth/logout");
  ASSERT_GE(sign_out, 0) << "no sign-out request";
  EXPECT_LT(closing, sign_out) << "the closing batch went after the sign-out";
  session->end();
}

TEST_F(ClosingAnalytics, AQuitFromTheTrayMenuSendsAppClosedBeforeTheProcessEnds) {
  Driver driver;
  std::optional<Session> session;
  ASSERT_TRUE(start_session(driver, session));
  Json started = signed_in(*session);
  ASSERT_FALSE(started.is_null());

  const int launcher = driver.launcher_pid();
  ASSERT_NE(launcher, 0);
  ASSERT_EQ(click_tray_entry(launcher, "Quit Veldrin Launcher"), "");
  ASSERT_TRUE(driver.launcher_ended()) << "the launcher did not end after the tray's quit";

  expect_closed_like(started);
}

}  // namespace
}  // namespace veldrin::e2e
