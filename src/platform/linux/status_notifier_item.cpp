// The tray item as a StatusNotifierItem of our own over GDBus, with its menu exported by
// libdbusmenu-glib. Tray hosts find it through org.kde.StatusNotifierWatcher, which may come
// and go with the desktop's panel: the item registers again each time one appears.

#include <gio/gio.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/linux/glib_ref.h"
#include "platform/tray_item.h"

namespace veldrin::platform {

namespace {

// Hosts call the item at this path under the bus name that on_watcher_appeared registers with the
// watcher.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// Introspection data for the registered object: GDBus passes only the methods and properties
// listed here to on_method and on_get_property, and each property listed needs an answer in
// on_get_property.
constexpr const char* kItemInterface = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="Activate"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="Scroll"><arg name="delta" type="i"/><arg name="orientation" type="s"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The host expects ARGB32 in network byte order.
GVariant* pixmaps_of(const TrayItemSetup& spec) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  // With no icon bytes the array stays empty.
  if (!spec.icon_rgba.empty()) {
    std::string argb(spec.icon_rgba.size(), '\0');
    // Each RGBA pixel moves its alpha to the front: bytes 10,20,30,255 become 255,10,20,30. The
    // bound i + 3 < size skips a trailing partial pixel, whose bytes stay zero.
    for (std::size_t i = 0; i + 3 < spec.icon_rgba.size(); i += 4) {
      argb[i] = static_cast<char>(spec.icon_rgba[i + 3]);
      argb[i + 1] = static_cast<char>(spec.icon_rgba[i]);
      argb[i + 2] = static_cast<char>(spec.icon_rgba[i + 1]);
      argb[i + 3] = static_cast<char>(spec.icon_rgba[i + 2]);
    }
    // The element size is 1 because the array holds bytes; the variant copies argb, so the local
    // string may go when the function returns.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", spec.icon_width, spec.icon_height, bytes);
  }
  // The result is floating; start() sinks it once so each property read only adds a reference.
  return g_variant_builder_end(&builder);
}

class StatusNotifierItem;

// What one menu entry's activation handler needs: the item to call back into and the id to report.
// The binding's own reference keeps the menu item alive until the destructor disconnects the
// handler whose data is this binding's address.
struct MenuBinding {
  StatusNotifierItem* tray;
  std::string id;
  GObjectRef<DbusmenuMenuitem> item;
};

// Every GLib callback receives this object's address as its user data, so the object must stay
// where it is from start() until it is destroyed.
class StatusNotifierItem final : public TrayItem {
 public:
  explicit StatusNotifierItem(TrayItemSetup spec) : spec_(std::move(spec)) {}

  ~StatusNotifierItem() override {
    // Cancelling first makes pending registration replies arrive as cancelled, so on_registered
    // does not touch the destroyed item; unwatching and unregistering stop the other callbacks
    // that carry this as data.
    g_cancellable_cancel(cancellable_.get());
    if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
    if (object_id_ != 0) g_dbus_connection_unregister_object(connection_.get(), object_id_);
    if (owns_name_) {
      // No callback is passed, so nothing refers to this object once the reply comes.
      g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "ReleaseName",
                             g_variant_new("(s)", bus_name_.c_str()), nullptr,
                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    for (MenuBinding& binding : bindings_) {
      // Each handler's data is a binding inside bindings_, which is freed with this object.
      g_signal_handlers_disconnect_by_data(binding.item.get(), &binding);
    }
  }

  bool host_present() const override { return registered_; }

  // The menu and pixmaps exist before the object is registered, since a host may read properties
  // as soon as it is; the name is owned before any watcher is asked to register it.
  Status start() {
    // Numbers items across the process so that each gets its own bus name and menu path: the
    // second item of process 1234 gets org.kde.StatusNotifierItem-1234-2 and /MenuBar/2.
    static std::atomic<int> instances{0};
    const int instance = ++instances;
    connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    // Without a session bus there is no item; create_tray_item passes this failure on.
    if (connection_ == nullptr) return fail(kFailed);
    bus_name_ =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(instance);
    menu_path_ = "/MenuBar/" + std::to_string(instance);
    pixmaps_.reset(g_variant_ref_sink(pixmaps_of(spec_)));
    build_menu();

    // The XML holds a single interface, taken below as interfaces[0].
    interface_info_.reset(g_dbus_node_info_new_for_xml(kItemInterface, nullptr));
    // Static because GDBus keeps the pointer while the object is registered; set_property is null
    // as every property is read-only.
    static const GDBusInterfaceVTable vtable = {
        &StatusNotifierItem::on_method, &StatusNotifierItem::on_get_property, nullptr, {}};
    object_id_ = g_dbus_connection_register_object(connection_.get(), kItemPath,
                                                   interface_info_->interfaces[0], &vtable, this,
                                                   nullptr, nullptr);
    if (object_id_ == 0) return fail(kFailed);
    if (!request_name()) return fail(kFailed);
    // GDBus runs one of the two callbacks at once, depending on whether a watcher owns the name
    // now, and the matching one again on each later change.
    watch_id_ = g_bus_watch_name_on_connection(
        connection_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        &StatusNotifierItem::on_watcher_appeared, &StatusNotifierItem::on_watcher_vanished, this,
        nullptr);
    return ok();
  }

  static constexpr const char* kFailed = "The tray icon could not be created.";

 private:
  // Builds a flat menu under an unlabeled root; the server publishes it at menu_path_, which the
  // Menu property gives to hosts.
  void build_menu() {
    menu_server_.reset(dbusmenu_server_new(menu_path_.c_str()));
    GObjectRef<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
    // With the full count reserved, emplace_back never reallocates, so each address passed to
    // g_signal_connect stays valid; separators add no binding, so the count may be larger than
    // needed.
    bindings_.reserve(spec_.menu.size());  // the bindings' addresses are signal data
    for (const TrayMenuEntry& entry : spec_.menu) {
      GObjectRef<DbusmenuMenuitem> item(dbusmenu_menuitem_new());
      // A separator gets no binding and no handler.
      if (entry.id.empty()) {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE,
                                       DBUSMENU_CLIENT_TYPES_SEPARATOR);
      } else {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                       entry.label.c_str());
        dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
        dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
        // The binding takes its own reference beside the root's, held until the destructor
        // disconnects its handler.
        MenuBinding& binding = bindings_.emplace_back(
            MenuBinding{this, entry.id,
                        GObjectRef<DbusmenuMenuitem>(DBUSMENU_MENUITEM(g_object_ref(item.get())))});
        g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         G_CALLBACK(&StatusNotifierItem::on_menu_activated), &binding);
      }
      // The root holds its children, so the local references can drop at the end of each pass.
      dbusmenu_menuitem_child_append(root.get(), item.get());
    }
    dbusmenu_server_set_root(menu_server_.get(), root.get());
  }

  // Asks for the name without queueing, so the answer comes at once; any answer but primary owner
  // leaves owns_name_ false and start() fails.
  bool request_name() {
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", bus_name_.c_str(), 4u /* DO_NOT_QUEUE */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    owns_name_ = answer == 1;  // PRIMARY_OWNER
    return owns_name_;
  }

  // Runs on every appearance of a watcher, a restarted panel included, so the item registers again
  // each time; the reply goes to on_registered under the item's cancellable.
  static void on_watcher_appeared(GDBusConnection* connection, const gchar* name, const gchar*,
                                  gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    g_dbus_connection_call(
        connection, name, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", self->bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        self->cancellable_.get(), &StatusNotifierItem::on_registered, self);
  }

  static void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      // A cancelled call belongs to an item that no longer exists.
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // A refused registration means no host holds the item.
        static_cast<StatusNotifierItem*>(data)->set_registered(false);
      }
      return;
    }
    static_cast<StatusNotifierItem*>(data)->set_registered(true);
  }

  // Also called once at the start when no watcher is there; only a host that held the item
  // can be lost.
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<StatusNotifierItem*>(data)->set_registered(false);
  }

  // Told only on a change, after host_present() gives the new answer.
  void set_registered(bool registered) {
    // Repeated reports, such as a vanished watcher at start while registered_ is already false,
    // reach no one.
    if (registered_ == registered) return;
    registered_ = registered;
    if (spec_.on_host_changed) spec_.on_host_changed(registered);
  }

  static void on_menu_activated(DbusmenuMenuitem*, guint, gpointer data) {
    // The binding connected in build_menu; the entry's id is reported, not its label.
    auto* binding = static_cast<MenuBinding*>(data);
    if (binding->tray->spec_.on_menu_item) binding->tray->spec_.on_menu_item(binding->id);
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    // Every method gets an empty reply before any callback runs; SecondaryActivate, Scroll and
    // ContextMenu do nothing else.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The host shows the menu itself from the exported layout on ContextMenu.
    if (g_strcmp0(method, "Activate") == 0 && self->spec_.on_activate) self->spec_.on_activate();
  }

  // GDBus takes the returned value, so each branch gives a new value or a new reference. An
  // unlisted name sets the error and returns null.
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError** error, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(self->spec_.id.c_str());
    if (name == "Title") return g_variant_new_string(self->spec_.title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    // A new reference to the kept variant, not a rebuilt one.
    if (name == "IconPixmap") return g_variant_ref(self->pixmaps_.get());
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
      return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
    }
    if (name == "ToolTip") {
      // Icon name, icon pixmaps, title and text: only the title is filled, from spec_.title.
      return g_variant_new("(s@a(iiay)ss)", "",
                           g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           self->spec_.title.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(self->menu_path_.c_str());
    if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" ||
        name == "AttentionIconName" || name == "AttentionMovieName") {
      return g_variant_new_string("");
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "Unknown property");
    return nullptr;
  }

  TrayItemSetup spec_;
  GObjectRef<GDBusConnection> connection_;
  // Made at construction, so the destructor always has a cancellable to cancel.
  GObjectRef<GCancellable> cancellable_{g_cancellable_new()};
  GlibOwned<GDBusNodeInfo, &g_dbus_node_info_unref> interface_info_;
  GVariantRef pixmaps_;
  GObjectRef<DbusmenuServer> menu_server_;
  std::vector<MenuBinding> bindings_;
  std::string bus_name_, menu_path_;
  // Zero means not registered or not watching; the destructor undoes only what is nonzero.
  guint object_id_ = 0, watch_id_ = 0;
  bool owns_name_ = false;
  // Starts false so that the first successful registration is reported as true.
  bool registered_ = false;
};

}  // namespace

// start() runs on the heap object whose address the callbacks keep; on failure the destructor
// releases only what start() had taken.
Result<std::unique_ptr<TrayItem>> create_tray_item(TrayItemSetup spec) {
  auto tray = std::make_unique<StatusNotifierItem>(std::move(spec));
  Status started = tray->start();
  // The error text is passed on as is, for example kFailed.
  if (!started) return fail(started.error());
  return std::unique_ptr<TrayItem>(std::move(tray));
}

}  // namespace veldrin::platform
