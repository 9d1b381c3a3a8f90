#pragma once
// The text the bridge script posts for one call: {name, args} or {name, bytes}, the bytes in
// base64. Apart from GLib's base64 decoder this is a pure reading; any thread.

#include "host/invocation.h"

namespace veldrin::host::gtk {

// Sets the invocation's name and arguments (an empty object when the message has neither
// args nor bytes). False when the text is not such a message or nests deeper than the JSON
// limit; the invocation may then be partly set and is to be refused.
bool read_bridge_message(const char* text, Invocation& invocation);

}  // namespace veldrin::host::gtk
