#pragma once
// The page comes back when its web process ends (killed, out of memory, a WebKit crash): it
// is loaded again, and its start-up queries find the native state (a download, a running
// game, the session) as it is, since nothing native is touched. Past three reloads within a
// minute the window shows a plain message instead of starting the page over and over. Main
// thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>

namespace veldrin::host::gtk {

inline constexpr const char* kPageLostMessage =
    "Veldrin Launcher could not show its page. Quit the launcher and start it again.";

// The reload rule, apart from the window.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kReloads = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // Whether the page may be loaded again at now: true (and counted) while fewer than kReloads
  // reloads happened within the kWindow before now.
  bool take(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;
};

// A container for the window that holds web_view and, once the budget is spent, the
// message in its place; it keeps the webview's size request. web_view must not have a
// parent yet.
GtkWidget* recoverable_page(WebKitWebView* web_view);

}  // namespace veldrin::host::gtk
