#include "app/tray.h"

#include <memory>
#include <string>
#include <utility>

#include "app/window_commands.h"
#include "platform/tray_item.h"

namespace veldrin::app {

namespace {

constexpr const char* kProductTitle = "Veldrin Launcher";

// The tray item lives until the process ends; a rebuilt tray replaces it.
std::unique_ptr<platform::TrayItem>& tray_item() {
  static std::unique_ptr<platform::TrayItem> item;
  return item;
}

// The tray's actions are for the user's convenience: their results are dropped.
void on_tray_menu_event(host::AppHandle& app, const std::string& item_id) {
  if (item_id == "show") {
    (void)desktop_show(app);
  } else if (item_id == "quit") {
    // A refused quit has already shown the window and told the page.
    (void)desktop_quit(app);
  }
}

// The host reports only the primary click as an activation; the menu has its own path.
void on_tray_icon_event(host::AppHandle& app) { (void)desktop_show(app); }

// The page says what closing the window does, which follows the tray host. Without one,
// nothing could bring a hidden window back, so it waits minimized on the task bar; from now
// on its close is the guarded quit.
void on_tray_host_changed(host::AppHandle& app, bool present) {
  app.emit(kTrayAvailableEvent, present ? "true" : "false");
  if (present) return;
  host::Window* window = app.get_main_window();
  if (window == nullptr || window->is_visible()) return;
  (void)window->minimize();
  (void)window->show();
}

}  // namespace

Status build_tray(host::AppHandle& app, const std::optional<config::WindowIcon>& icon) {
  platform::TrayItemSetup spec;
  spec.menu = {{"show", "Open Veldrin Launcher"}, {"", ""}, {"quit", "Quit Veldrin Launcher"}};
  if (!icon) return fail("The launcher icon is unavailable.");
  spec.id = "veldrin-tray";
  spec.title = kProductTitle;
  spec.icon_width = icon->width;
  spec.icon_height = icon->height;
  spec.icon_rgba = icon->rgba;
  spec.on_menu_item = [&app](const std::string& item_id) { on_tray_menu_event(app, item_id); };
  spec.on_activate = [&app] { on_tray_icon_event(app); };
  spec.on_host_changed = [&app](bool present) { on_tray_host_changed(app, present); };

  tray_item().reset();  // one item per process: its object path is fixed
  auto created = platform::create_tray_item(std::move(spec));
  if (!created) return fail(created.error());
  tray_item() = std::move(*created);
  return ok();
}

bool tray_host_available() { return tray_item() != nullptr && tray_item()->host_present(); }

}  // namespace veldrin::app
