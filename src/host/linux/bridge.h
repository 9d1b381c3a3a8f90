#pragma once
// The bridge between the page and the native side over WebKit: the page's script on WebKit's
// message channel and the handler that turns each message into an invocation. Main thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "host/event_batch.h"
#include "host/invocation.h"
#include "host/invocation_router.h"

namespace veldrin::host::gtk {

// Called with each call the page's script sends, its responder set (it answers once, from
// any thread); a message that cannot be read is answered here and never handed on.
using BridgeCallHandler = std::function<void(Invocation&&)>;

// The bridge script and its message handler.
WebKitUserContentManager* create_bridge(BridgeCallHandler on_call);

// Hands a batch of events to their listeners in the page, in the batch's order and in the
// order of the calls. Fire and forget: a delivery that fails is dropped.
void deliver_to_page(WebKitWebView* view, const std::vector<EventDelivery>& batch);

}  // namespace veldrin::host::gtk
