#pragma once
// A status item in the desktop's tray (StatusNotifierItem on the session bus) with a menu.
// Main thread only: the item's callbacks run on the main loop of the thread that created it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace veldrin::platform {

struct TrayMenuEntry {
  std::string id;     // reported to on_menu_item; empty for a separator
  std::string label;  // empty for a separator
};

struct TrayItemSetup {
  std::string id;
  std::string title;  // also the tooltip
  int icon_width = 0, icon_height = 0;
  std::vector<std::uint8_t> icon_rgba;  // width * height * 4 bytes
  std::vector<TrayMenuEntry> menu;      // in order; an entry without id is a separator
  std::function<void(const std::string& item_id)> on_menu_item;
  std::function<void()> on_activate;  // the primary (left) click on the item
  // A tray host began or ceased to hold the item (true: it holds it now).
  std::function<void(bool present)> on_host_changed;
};

// The item for as long as the object lives. It registers with every tray host
// (StatusNotifierWatcher) that appears on the bus, now or later.
class TrayItem {
 public:
  virtual ~TrayItem() = default;
  // Whether a tray host holds the item now.
  virtual bool host_present() const = 0;
};

// Fails with "The tray icon could not be created." without a session bus.
Result<std::unique_ptr<TrayItem>> create_tray_item(TrayItemSetup spec);

}  // namespace veldrin::platform
