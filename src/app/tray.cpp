#include "app/tray.h"

namespace veldrin::app {

Status build_tray(host::AppHandle&, const std::optional<config::WindowIcon>& icon) {
  if (!icon) return fail("The launcher icon is unavailable.");
  return ok();
}

bool tray_host_available() { return false; }

}  // namespace veldrin::app
