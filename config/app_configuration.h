#pragma once
// Everything that configures the launcher, compiled in and gathered once at start-up.

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "config/embedded_assets.h"
#include "config/identity.h"
#include "config/permissions.h"
#include "config/window_icon.h"

namespace veldrin::config {

// The settings of the one window that change behaviour here; everything else is the
// toolkit's default (no position, not centred, no maximum size, not transparent, ...).
struct WindowSettings {
  std::string label = kMainWindowLabel;
  bool create_at_start = true;
  std::string url = "index.html";  // the embedded entry document
  std::string title = kProductName;
  double width = 1440;
  double height = 900;
  double min_width = 1040;
  double min_height = 720;
  bool decorations = false;
  bool shadow = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focused = true;
  bool focusable = true;
  bool visible = true;
  bool maximized = false;
  bool fullscreen = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_and_drop = true;
  bool incognito = false;
  bool zoom_hotkeys = false;
};

// Where the page build is taken from; the development server serves development builds only.
struct BuildSettings {
  std::string frontend_dist = "../dist";
  std::string dev_url = "http://localhost:1420/";
};

struct PackageIdentity {
  std::string name = kProductName;
  int major = 0, minor = 0, patch = 0;  // parsed from the version text
  std::string authors = "Veldrin";
  std::string description = kProductName;
  std::string package_name = "veldrin-launcher";
};

struct AppConfiguration {
  std::string product_name = kProductName;
  std::string version;
  std::string identifier = kIdentifier;
  std::vector<WindowSettings> windows;
  BuildSettings build;
  // The configuration sets no content security policy of its own; the host serves the entry
  // document with page_content_security_policy (config/asset_serving.h).
  Json plugin_settings;  // {"updater": {"endpoints": [...], "pubkey": ..., "windows": {...}}}
};

struct ApplicationContext {
  AppConfiguration configuration;
  const EmbeddedAssetSet* assets = nullptr;
  std::optional<WindowIcon> icon;
  PackageIdentity identity;
  const AllowedCommandTable* allowed_commands = nullptr;  // check with check_invocation
  bool app_defines_permission_manifest = false;
};

// One straight pass over constants; reads nothing at run time. A version text that is not
// "major.minor.patch" is a build fault: a fatal error (status 101) on the context thread.
ApplicationContext build_app_context(const EmbeddedAssetSet& assets);

// The updater plug-in's settings object for an update host and public key, keys in order.
Json update_plugin_settings(std::string_view update_host, std::string_view public_key);

}  // namespace veldrin::config
