#pragma once
// The tray item "veldrin-tray" with its menu (show, separator, quit). Main thread.

#include <optional>

#include "common/result.h"
#include "config/app_configuration.h"
#include "host/app_handle.h"

namespace veldrin::app {

// The set-up hook's body. Fails with "The launcher icon is unavailable." without an icon.
Status build_tray(host::AppHandle& app, const std::optional<config::WindowIcon>& icon);

// Whether a tray host is present that can bring a hidden window back.
bool tray_host_available();

}  // namespace veldrin::app
