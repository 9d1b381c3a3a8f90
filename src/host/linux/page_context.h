#pragma once
// The webview's surroundings: the web context with its persistent data folders and the
// "veldrin" scheme that serves the embedded page, and the navigation policy that keeps every
// frame on our origin. Main thread.

#include <webkit2/webkit2.h>

#include "config/embedded_assets.h"

namespace veldrin::host::gtk {

// The engine's start-up environment, each variable only where the user left it unset, and
// kept from the programs the launcher starts (platform/environment.h): no DMA-BUF renderer
// (the window draws in software, so WebKit would set up GL in both processes for nothing) and
// JavaScriptCore without its optimizing tiers. The page's scripts are short and event-driven,
// but its progress handler, store and view run often enough that those tiers compiled them
// again and again on the web process's JIT thread, for less than it cost; the baseline tier
// stays. The price is a long script: filtering and sorting 20,000 articles ran 1.2-1.35x
// slower. GtkApp::launch calls it first, before any other thread runs.
void choose_engine_environment();

// The page's web process gives memory back (drops its caches, collects its garbage) once it
// holds more than a third of this limit, and harder past half; it is never ended for it. Under
// WebKit's default limit (3 GB here) it never did, and the idle launcher kept about 10 MB more
// anonymous memory, a ninth of its tree. A limit of 128 MB already gave nothing back; a poll
// shorter than WebKit's 30 s gave no more and cost idle CPU. The price shows in drawing: a state
// change about 5 % dearer and a progress draw up to a fifth, both well inside their budget.
inline constexpr guint kPageMemoryLimitMb = 64;
inline constexpr double kPageMemoryPollSeconds = 30;

// Data under $XDG_DATA_HOME/com.veldrin.launcher, cache under $XDG_CACHE_HOME/..., so the
// page's local storage survives restarts. The web process runs in WebKit's sandbox, which
// needs bwrap and xdg-dbus-proxy installed, under the memory-pressure settings above. Web
// notifications of our origin are pre-granted when notifications is set.
WebKitWebContext* create_page_context(const config::EmbeddedAssetSet& assets, bool notifications);

// Refuses every navigation and new window that leaves our origin (a dropped file included).
void restrict_navigation(WebKitWebView* web_view);

}  // namespace veldrin::host::gtk
