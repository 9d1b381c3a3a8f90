/*
 * Carries out the page's window commands and the window's close request against the app's main
 * window. Each fails with a fixed sentence when there is no window or when a host call reports
 * false. Hiding and closing fall back to desktop_quit when the window cannot hide to the tray.
 * desktop_quit asks the managed download, game and updater states in turn and exits with status 0
 * only when none of them is busy.
 */
#include "app/window_commands.h"

#include "common/json.h"
#include "download/download_manager.h"
#include "game/game_process_manager.h"
#include "updater/launcher_updater.h"

namespace veldrin::app {

namespace {

constexpr const char* kWindowUnavailable = "The launcher window is unavailable.";

// Runs one window operation, mapping its failure to the sentence.
template <class Operation>
Status window_operation(host::AppHandle& app, const char* failed, Operation operation) {
  // The window is looked up on each call, so every command acts on the window the app holds at
  // that moment.
  host::Window* window = app.get_main_window();
  if (window == nullptr) return fail(kWindowUnavailable);
  if (!operation(*window)) return fail(failed);
  return ok();
}

}  // namespace

Status desktop_show(host::AppHandle& app) {
  host::Window* window = app.get_main_window();
  if (window == nullptr) return fail(kWindowUnavailable);
  (void)window->unminimize();
  // The unminimize result is dropped above, so only show and focus decide the answer; focus is
  // tried only after show succeeds.
  if (!window->show()) return fail("The launcher window could not be shown.");
  if (!window->set_focus()) return fail("The launcher window could not be focused.");
  return ok();
}

Status desktop_hide(host::AppHandle& app) {
  host::Window* window = app.get_main_window();
  // A null window skips this test and reaches window_operation, which answers kWindowUnavailable.
  // A window that cannot hide to the tray turns the hide into the guarded quit.
  if (window != nullptr && !window->can_hide_to_tray()) return desktop_quit(app);
  return window_operation(app, "The launcher window could not be hidden.",
                          [](host::Window& w) { return w.hide(); });
}

Status desktop_minimize(host::AppHandle& app) {
  return window_operation(app, "The launcher window could not be minimized.",
                          [](host::Window& w) { return w.minimize(); });
}

Result<bool> desktop_tray_available(host::AppHandle& app) {
  host::Window* window = app.get_main_window();
  if (window == nullptr) return fail(kWindowUnavailable);
  return window->can_hide_to_tray();
}

Status desktop_start_dragging(host::AppHandle& app) {
  return window_operation(app, "The launcher window could not be moved.",
                          [](host::Window& w) { return w.start_dragging(); });
}

Status desktop_toggle_maximize(host::AppHandle& app) {
  host::Window* window = app.get_main_window();
  if (window == nullptr) return fail(kWindowUnavailable);
  // An unknown state (an empty optional) fails rather than guessing a direction. Otherwise a
  // maximized window is restored and any other window is maximized.
  std::optional<bool> maximized = window->is_maximized();
  if (!maximized) return fail("The launcher window state is unavailable.");
  if (*maximized) {
    if (!window->unmaximize()) return fail("The launcher window could not be restored.");
  } else if (!window->maximize()) {
    return fail("The launcher window could not be maximized.");
  }
  return ok();
}

Status desktop_quit(host::AppHandle& app) {
  auto downloads = host::managed_state<download::DownloadManager>(app);
  auto process = host::managed_state<game::GameProcessManager>(app);
  auto updater = host::managed_state<updater::LauncherUpdater>(app);

  // One lock at a time, each only for its query; the first busy or failing one decides.
  Result<bool> busy = download::is_download_active(*downloads);
  // Example: downloads idle (false), so the game is asked; game running (true), so the updater is
  // not asked and busy stays true. A failed query (an error) also stops the chain and is passed on
  // unchanged below.
  if (busy && !*busy) busy = game::is_game_running(*process);
  if (busy && !*busy) busy = updater::is_update_in_progress(*updater);
  if (!busy) return fail(busy.error());

  // When nothing is busy, the exit is requested and ok is answered. When something is busy, the
  // window is brought back first, then the page gets the event whose payload is the same sentence
  // as a JSON string.
  if (!*busy) {
    app.exit(0);
    return ok();
  }
  (void)desktop_show(app);
  app.emit(kQuitBlockedEvent, to_compact_text(Json(kQuitBlocked)));
  return fail(kQuitBlocked);
}

void handle_close_requested(host::AppHandle& app, host::Window& window) {
  // Asked at each close: a tray host may have come or gone since the last one.
  if (window.can_hide_to_tray()) {
    (void)window.hide();
  } else {
    // A refused quit has already shown the window and told the page.
    (void)desktop_quit(app);
  }
}

void handle_window_event(host::AppHandle& app, host::Window& window, host::WindowEvent& event) {
  if (event.kind != host::WindowEventKind::kCloseRequested) return;
  // The close is prevented before the decision is made, so a refused quit leaves the window open
  // and only app.exit ends the app.
  event.prevent_close();
  handle_close_requested(app, window);
}

}  // namespace veldrin::app
