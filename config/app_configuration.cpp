#include "config/app_configuration.h"

#include "config/build_constants.h"

namespace veldrin::config {

ApplicationContext build_app_context(const EmbeddedAssetSet& assets) {
  ApplicationContext context;
  context.configuration.version = kLauncherVersion;
  context.configuration.windows.push_back(WindowSettings{});
  context.assets = &assets;
  context.icon = draw_window_icon();
  return context;
}

WindowIcon draw_window_icon() { return WindowIcon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0xff)}; }

}  // namespace veldrin::config
