#pragma once
// Everything that configures the launcher, compiled in and gathered once at start-up.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "config/embedded_assets.h"

namespace veldrin::config {

inline constexpr const char* kProductName = "Veldrin Launcher";
inline constexpr const char* kIdentifier = "com.veldrin.launcher";
inline constexpr const char* kMainWindowLabel = "main";

struct WindowSettings {
  std::string label = kMainWindowLabel;
  std::string title = kProductName;
  double width = 1440;
  double height = 900;
  double min_width = 1040;
  double min_height = 720;
  bool decorations = false;
  bool resizable = true;
  bool visible = true;
  bool focused = true;
};

// 32 x 32 pixels, RGBA, row after row.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct PackageIdentity {
  std::string name = kProductName;
  int major = 0, minor = 0, patch = 0;
  std::string authors = "Veldrin";
  std::string description = kProductName;
  std::string package_name = "veldrin-launcher";
};

struct AppConfiguration {
  std::string product_name = kProductName;
  std::string version;
  std::string identifier = kIdentifier;
  std::vector<WindowSettings> windows;
  Json plugin_settings;  // {"updater": {"endpoints": [...], "pubkey": ..., "windows": {...}}}
};

struct ApplicationContext {
  AppConfiguration configuration;
  const EmbeddedAssetSet* assets = nullptr;
  std::optional<WindowIcon> icon;
  PackageIdentity identity;
};

// One straight pass over constants; reads nothing at run time.
ApplicationContext build_app_context(const EmbeddedAssetSet& assets);

// The launcher's icon: a light hexagon outline with a centre dot on a near-black square.
WindowIcon draw_window_icon();

}  // namespace veldrin::config
