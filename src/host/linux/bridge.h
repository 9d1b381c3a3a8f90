#pragma once
// The bridge between the page and the native side: the page's script and the message handler
// that turns each message into an invocation. Main thread.

#include <webkit2/webkit2.h>

namespace veldrin::host::gtk {

class GtkApp;

// The bridge script and its message handler, answering through app.
WebKitUserContentManager* create_bridge(GtkApp& app);

}  // namespace veldrin::host::gtk
