/*
 * FakeApp answers the host interface from plain fields: get_main_window hands out its FakeWindow
 * unless has_window is cleared, emit appends to events under a mutex so other threads may call it,
 * and exit only records the status. FakeWindow logs each operation name in calls before applying
 * it, and any name listed in failing makes that operation return false with its flag unchanged.
 * make_invocation wires an invocation's reply to an optional that the caller owns.
 */
#pragma once
// A host double for unit tests: a scriptable window, recorded events and exit requests, and
// the three managed state objects registered as at start-up.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/download_manager.h"
#include "game/game_process_manager.h"
#include "host/app_handle.h"
#include "host/invocation.h"
#include "updater/launcher_updater.h"

namespace veldrin::testing {

struct FakeWindow : host::Window {
  std::vector<std::string> calls;
  bool visible = true, minimized = false, maximized = false;
  bool tray_available = true;
  // Operations named here report failure.
  std::vector<std::string> failing;
  bool state_unreadable = false;

  // Records the call even when it then fails, so tests see attempts as well as successes.
  bool perform(const std::string& name) {
    calls.push_back(name);
    for (const auto& f : failing) {
      if (f == name) return false;
    }
    return true;
  }
  bool show() override { return perform("show") && (visible = true); }
  // The assignment yields false, so the negation makes a successful hide return true; unminimize
  // and unmaximize use the same pattern.
  bool hide() override { return perform("hide") && !(visible = false); }
  bool set_focus() override { return perform("focus"); }
  bool minimize() override { return perform("minimize") && (minimized = true); }
  bool unminimize() override { return perform("unminimize") && !(minimized = false); }
  bool maximize() override { return perform("maximize") && (maximized = true); }
  bool unmaximize() override { return perform("unmaximize") && !(maximized = false); }
  // Logged like an operation but never checked against failing; state_unreadable makes it answer
  // nothing.
  std::optional<bool> is_maximized() override {
    calls.push_back("is_maximized");
    if (state_unreadable) return std::nullopt;
    return maximized;
  }
  bool start_dragging() override { return perform("start_dragging"); }
  // Is_visible and can_hide_to_tray are not logged in calls.
  bool is_visible() override { return visible; }
  bool can_hide_to_tray() override { return tray_available; }
};

struct FakeApp : host::AppHandle {
  FakeWindow window;
  bool has_window = true;
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> events;
  std::optional<int> exit_status;
  host::ManagedStates managed;

  FakeApp() {
    managed.add(std::make_shared<download::DownloadManager>());
    managed.add(std::make_shared<game::GameProcessManager>());
    managed.add(std::make_shared<updater::LauncherUpdater>());
  }

  host::Window* get_main_window() override { return has_window ? &window : nullptr; }
  void emit(std::string_view event, std::string payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), std::move(payload));
  }
  void exit(int status) override { exit_status = status; }
  const host::ManagedStates& states() const override { return managed; }

  // Returns a copy taken under the lock, so it can be read while other threads emit.
  std::vector<std::pair<std::string, std::string>> recorded_events() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// An invocation whose answer lands in *outcome.
inline host::Invocation make_invocation(host::AppHandle& app, std::string name,
                                        host::InvokeArguments arguments,
                                        std::optional<host::InvokeOutcome>* outcome) {
  host::Invocation invocation;
  invocation.name = std::move(name);
  invocation.arguments = std::move(arguments);
  invocation.app = &app;
  // Outcome is captured as a pointer and written when respond runs, so it must still exist at that
  // point.
  invocation.respond = [outcome](host::InvokeOutcome answer) { *outcome = std::move(answer); };
  return invocation;
}

}  // namespace veldrin::testing
