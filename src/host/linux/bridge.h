#pragma once
// The bridge between the page and the native side: the page's script and the message handler
// that turns each message into an invocation. Main thread.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrin::host::gtk {

class GtkApp;

// The bridge script and its message handler, answering through app.
WebKitUserContentManager* create_bridge(GtkApp& app);

// Hands one event to its listeners in the page ((listener id, callback handler) pairs), in
// the order of the calls. Fire and forget: a delivery that fails is dropped.
void deliver_to_page(WebKitWebView* view, std::string_view event, std::string_view payload_json,
                     const std::vector<std::pair<std::uint64_t, std::uint64_t>>& targets);

}  // namespace veldrin::host::gtk
