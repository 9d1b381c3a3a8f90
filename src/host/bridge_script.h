#pragma once
// The page side of the bridge (pure text), the same for every toolkit. Injected at document
// start into the top frame of our origin only, it defines window.__VELDRIN_HOST__:
//   invoke(name, args) -> Promise: resolves with the command's JSON result and rejects with
//     its plain error value (a string for the launcher's commands). args is a JSON value or
//     an ArrayBuffer / typed array (a bytes payload).
//   listen(event, callback) -> Promise<id>: "plugin:event|listen"; callback({event, id, payload}).
//   unlisten(event, id) -> Promise: "plugin:event|unlisten".
//   registerCallback(fn) -> handler number, unregisterCallback(handler): the callback table
//     that "plugin:event|listen" {event, handler} refers to.
// A primary press directly on an element with the attribute data-drag-region starts moving
// the window; a double press there toggles maximize.

#include <string>
#include <string_view>

namespace veldrin::host {

// The script over the toolkit's channel: a JavaScript expression that yields an object whose
// postMessage(text) returns a promise of the answer's text (bridge_message.h), or a false
// value where the document has no channel; the script then defines nothing.
std::string bridge_script(std::string_view channel);

// Events reach the page through one fixed function body, called with the one argument
// `batch`, the text of event_batch_text (event_batch.h): the engine compiles it once, and no
// payload text is ever run.
const std::string& event_delivery_body();

}  // namespace veldrin::host
