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

// Data under $XDG_DATA_HOME/com.veldrin.launcher, cache under $XDG_CACHE_HOME/..., so the
// page's local storage survives restarts. The web process runs in WebKit's sandbox, which
// needs bwrap and xdg-dbus-proxy installed. Web notifications of our origin are pre-granted
// when notifications is set.
WebKitWebContext* create_page_context(const config::EmbeddedAssetSet& assets, bool notifications);

// Refuses every navigation and new window that leaves our origin (a dropped file included).
void restrict_navigation(WebKitWebView* web_view);

}  // namespace veldrin::host::gtk
