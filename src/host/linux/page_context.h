#pragma once
// The webview's surroundings: the web context with its persistent data folders and the
// "veldrin" scheme that serves the embedded page, and the navigation policy that keeps every
// frame on our origin. Main thread.

#include <webkit2/webkit2.h>

#include "config/embedded_assets.h"

namespace veldrin::host::gtk {

// Data under $XDG_DATA_HOME/com.veldrin.launcher, cache under $XDG_CACHE_HOME/..., so the
// page's local storage survives restarts. The web process runs in WebKit's sandbox, which
// needs bwrap and xdg-dbus-proxy installed. Web notifications of our origin are pre-granted
// when notifications is set.
WebKitWebContext* create_page_context(const config::EmbeddedAssetSet& assets, bool notifications);

// Refuses every navigation and new window that leaves our origin (a dropped file included).
void restrict_navigation(WebKitWebView* web_view);

}  // namespace veldrin::host::gtk
