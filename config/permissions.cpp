/*
 * Builds the page's command grant by expanding one fixed list of permission identifiers through a
 * built-in table of module manifests. The result maps "plugin:<module>|<command>" keys to entries
 * that allow local content in the window "main", and invocations are checked against that map.
 * grant_permission splits each identifier at its last colon to name a manifest, then either walks
 * that manifest's default set, recursing into other manifests' defaults, or matches one "allow-"
 * permission to its command. The map is built on first use of allowed_command_table and only read
 * afterwards.
 */
#include "config/permissions.h"

#include <algorithm>
#include <array>
#include <span>

#include "config/identity.h"

namespace veldrin::config {

namespace {

// A module's permission manifest, kept only as far as the grant needs it: its commands (each
// has an "allow-" permission, "_" written "-") and its default set.
struct PermissionManifest {
  // The part of an identifier before its last colon: "core:window:default" looks up "core:window".
  std::string_view key;     // "core:window", "dialog", ...
  // The "core" manifest has an empty module and no commands, so it grants only through the other
  // manifests' defaults it names.
  std::string_view module;  // the name in command keys: "window", "dialog", ...
  std::vector<std::string_view> commands;
  // Commands, other manifests' default sets ("core:window:default"), or "*" for every command.
  std::vector<std::string_view> default_set;
};

// The host's own version query; the name is ours.
constexpr std::string_view kHostVersionCommand = "host_version";

// A function-local static: built on the first call, with thread-safe initialisation under C++
// rules, then shared by every later read.
const std::vector<PermissionManifest>& permission_manifests() {
  // clang-format off
  static const std::vector<PermissionManifest> manifests = {
      {"core",
       "",
       {},
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       "app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon",
        "fetch_data_store_identifiers", "identifier", "name", "register_listener",
        "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
        "supports_multiple_windows", "version", kHostVersionCommand},
       {"version", "name", kHostVersionCommand, "identifier", "bundle_type", "register_listener",
        "remove_listener", "supports_multiple_windows"}},
      {"core:event",
       "event",
       {"emit", "emit_to", "listen", "unlisten"},
       {"listen", "unlisten", "emit", "emit_to"}},
      {"core:image",
       "image",
       {"from_bytes", "from_path", "new", "rgba", "size"},
       {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"core:menu",
       "menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
        "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
        "set_checked", "set_enabled", "set_icon", "set_text", "text"},
       {"*"}},
      {"core:path",
       "path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {"*"}},
      {"core:resources", "resources", {"close"}, {"close"}},
      {"core:tray",
       "tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"},
       {"*"}},
      {"core:webview",
       "webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
        "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
        "webview_show", "webview_size"},
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"core:window",
       "window",
       {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
        "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
        "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
        "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
        "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
        "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
        "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
        "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
        "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
        "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
        "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable",
        "set_min_size", "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
        "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
        "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
        "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme",
        "title", "toggle_maximize", "unmaximize", "unminimize"},
       // The read-only queries and the drag region's maximize toggle.
       {"activity_name", "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
        "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
      // ask and confirm are permissions of the message command, not commands of their own.
      {"dialog", "dialog", {"message", "open", "save"}, {"message", "save", "open"}},
      {"notification",
       "notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission", "show"},
       {"*"}},
      {"updater",
       "updater",
       {"check", "download", "download_and_install", "install"},
       {"check", "download", "install", "download_and_install"}},
  };
  // clang-format on
  return manifests;
}

// The one capability, "main-window-access": window "main", local content only.
constexpr std::array<std::string_view, 4> kMainWindowPermissions = {
    "core:default", "core:window:allow-start-dragging", "dialog:allow-open",
    "notification:default"};

// Exact match on key; an unknown key gives nullptr, which makes grant_permission grant nothing.
const PermissionManifest* find_manifest(std::string_view key) {
  for (const PermissionManifest& manifest : permission_manifests()) {
    if (manifest.key == key) return &manifest;
  }
  return nullptr;
}

// "start_dragging" becomes "allow-start-dragging", which is how "core:window:allow-start-dragging"
// finds its command.
std::string permission_name(std::string_view command) {
  std::string name = "allow-" + std::string(command);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// Module "window" and command "start_dragging" give the key "plugin:window|start_dragging".
// operator[] creates the list, and only an empty list gets the single local-content entry for
// "main", so a command reached through several permissions keeps one entry.
void grant_command(AllowedCommandTable& table, const PermissionManifest& manifest,
                   std::string_view command) {
  const std::string key = "plugin:" + std::string(manifest.module) + "|" + std::string(command);
  auto& entries = table[key];
  if (entries.empty()) {
    entries.push_back({ContentKind::kLocal, {std::string(kMainWindowLabel)}});
  }
}

// Splits at the last colon: "core:window:default" gives key "core:window" and permission
// "default"; "dialog:allow-open" gives "dialog" and "allow-open". With no colon, npos + 1 wraps to
// 0, so both halves are the whole identifier.
void grant_permission(AllowedCommandTable& table, std::string_view identifier) {
  const std::size_t colon = identifier.rfind(':');
  const std::string_view key = identifier.substr(0, colon);
  const std::string_view permission = identifier.substr(colon + 1);
  const PermissionManifest* manifest = find_manifest(key);
  if (manifest == nullptr) return;
  // Each default item is "*" for every command of this manifest, an identifier with a colon that
  // recurses, or a plain command of this manifest. For example, "core:default" leads to
  // "core:window:default", which leads to the window's read-only queries. The recursion ends
  // because every default set named from another manifest holds only plain commands or "*".
  if (permission == "default") {
    for (std::string_view item : manifest->default_set) {
      if (item == "*") {
        for (std::string_view command : manifest->commands)
          grant_command(table, *manifest, command);
      } else if (item.find(':') != std::string_view::npos) {
        grant_permission(table, item);
      } else {
        grant_command(table, *manifest, item);
      }
    }
    return;
  }
  // Any other permission grants each command whose "allow-" name equals it; a name matching no
  // command grants nothing.
  for (std::string_view command : manifest->commands) {
    if (permission_name(command) == permission) grant_command(table, *manifest, command);
  }
}

// Expands the capability's four identifiers in turn; since grant_command never adds a second
// entry, their order does not change the result.
AllowedCommandTable resolve_allowed_commands() {
  AllowedCommandTable table;
  for (std::string_view permission : kMainWindowPermissions) grant_permission(table, permission);
  return table;
}

// The content kind must agree with whether the caller is the embedded page, and the window label
// must equal one pattern exactly. Every entry built here is local for "main", so only the embedded
// page in "main" passes.
bool entry_allows(const AllowedCommandEntry& entry, const InvokeOrigin& origin) {
  const bool content_matches = (entry.content == ContentKind::kLocal) == origin.local_content;
  return content_matches && std::find(entry.window_patterns.begin(), entry.window_patterns.end(),
                                      origin.window_label) != entry.window_patterns.end();
}

}  // namespace

// Resolved once on first call under thread-safe static initialisation; later calls return the same
// map.
const AllowedCommandTable& allowed_command_table() {
  static const AllowedCommandTable table = resolve_allowed_commands();
  return table;
}

// A plugin command passes when any of its entries allows the origin: "plugin:dialog|open" from the
// embedded page in "main" passes, but from window "other" it is refused. A non-plugin command from
// remote content falls through to the lookup, finds no key because every key begins "plugin:", and
// is refused.
Status check_invocation(const AllowedCommandTable& table, std::string_view command,
                        const InvokeOrigin& origin) {
  // The application defines no permission manifest of its own, so its commands from the
  // embedded page go straight to the dispatcher.
  if (!command.starts_with("plugin:") && origin.local_content) return ok();
  if (const auto found = table.find(command); found != table.end()) {
    for (const AllowedCommandEntry& entry : found->second) {
      if (entry_allows(entry, origin)) return ok();
    }
  }
  return fail("Command " + std::string(command) + " not allowed by ACL");
}

// The same check over the table built once by allowed_command_table.
Status check_invocation(std::string_view command, const InvokeOrigin& origin) {
  return check_invocation(allowed_command_table(), command, origin);
}

// Counts distinct command keys after expansion, not entries or permission identifiers.
std::size_t allowed_command_count() { return allowed_command_table().size(); }

}  // namespace veldrin::config
