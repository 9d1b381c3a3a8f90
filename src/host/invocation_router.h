#pragma once
// Where each call from the page goes, whatever the toolkit: the grant first, then the event
// listeners that the page sets up, then the toolkit's own commands, then the launcher's
// command handler. The router also keeps the listeners that the events go to. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "host/app_builder.h"
#include "host/invocation.h"

namespace veldrin::host {

// The toolkit's own "plugin:" commands (the window, the dialog, ...); false for a name it does
// not know.
using ToolkitCommands = std::function<bool(Invocation&)>;

// (listener id, callback handler) pairs, in the order the page listened.
using EventTargets = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

class InvocationRouter {
 public:
  // One call; local_content tells whether its document is the page's origin. Answers
  // "Command <name> not allowed by ACL" for what the grant refuses and "Command <name> not
  // found" for what nothing handles; a handled call is answered by its handler.
  void route(Invocation&& invocation, bool local_content, const ToolkitCommands& toolkit,
             const CommandHandler& commands);

  // The listeners of the event.
  EventTargets targets_of(std::string_view event) const;

  // A new document starts without listeners; the old document's ones went with it.
  void forget_listeners() { listeners_.clear(); }

 private:
  struct Listener {
    std::string event;
    std::uint64_t id = 0;
    std::uint64_t handler = 0;
  };

  // "plugin:event|listen" and "plugin:event|unlisten"; false for any other name.
  bool handle_event_command(Invocation& invocation);

  std::vector<Listener> listeners_;  // of the current document
  std::uint64_t next_listener_id_ = 1;
};

// The answers the host's own commands give: null on success, the sentence on failure.
void answer(Invocation& invocation, const Status& status);
void answer_value(Invocation& invocation, const Json& value);

// The JSON value under key of an object argument, or null.
Json argument_field(const Invocation& invocation, const char* key);

}  // namespace veldrin::host
