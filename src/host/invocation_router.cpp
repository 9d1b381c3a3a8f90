/*
 * Checks each page call against the grant, answers the listener commands itself, and passes other
 * "plugin:" names to the toolkit and the rest to the launcher's handler. Listener ids count up
 * from 1 and are not reused while the router lives; targets_of reads the listeners when an event
 * is emitted.
 */
#include "host/invocation_router.h"

#include "config/identity.h"
#include "config/permissions.h"

namespace veldrin::host {

namespace {

constexpr const char* kEventListen = "plugin:event|listen";
constexpr const char* kEventUnlisten = "plugin:event|unlisten";

// For listen and event it gives: invalid args `event` for command `listen`: command listen missing
// required key event.
std::string missing_argument(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: command " + std::string(command) + " missing required key " + std::string(key);
}

void refuse(Invocation& invocation, const std::string& sentence) {
  // The sentence goes as a quoted, escaped JSON string, the plain value the page's promise rejects
  // with.
  invocation.respond({false, to_compact_text(Json(sentence))});
}

}  // namespace

void answer(Invocation& invocation, const Status& status) {
  if (status) {
    invocation.respond({true, "null"});
  } else {
    refuse(invocation, status.error());
  }
}

void answer_value(Invocation& invocation, const Json& value) {
  invocation.respond({true, to_compact_text(value)});
}

Json argument_field(const Invocation& invocation, const char* key) {
  const Json* arguments = std::get_if<Json>(&invocation.arguments);
  // Byte bodies and non-object JSON have no fields, so every key reads as null.
  if (arguments == nullptr || !arguments->is_object()) return nullptr;
  auto found = arguments->find(key);
  return found == arguments->end() ? Json(nullptr) : *found;
}

void InvocationRouter::route(Invocation&& invocation, bool local_content,
                             const ToolkitCommands& toolkit, const CommandHandler& commands) {
  Status allowed =
      config::check_invocation(invocation.name, {config::kMainWindowLabel, local_content});
  if (!allowed) return refuse(invocation, allowed.error());
  // Name and responder are copied first because the command handler takes the invocation by move,
  // and an unhandled call must still be answered.
  std::string name = invocation.name;
  auto respond = invocation.respond;
  bool handled = false;
  if (name.starts_with("plugin:")) {
    // Event commands come before the toolkit's, so no toolkit can take over listen or unlisten; an
    // empty toolkit function counts as not handled.
    handled = handle_event_command(invocation) || (toolkit && toolkit(invocation));
  } else if (commands) {
    handled = commands(std::move(invocation));
  }
  if (!handled) respond({false, to_compact_text(Json("Command " + name + " not found"))});
}

EventTargets InvocationRouter::targets_of(std::string_view event) const {
  EventTargets targets;
  for (const Listener& listener : listeners_) {
    if (listener.event == event) targets.emplace_back(listener.id, listener.handler);
  }
  return targets;
}

bool InvocationRouter::handle_event_command(Invocation& invocation) {
  if (invocation.name == kEventListen) {
    Json event = argument_field(invocation, "event");
    Json handler = argument_field(invocation, "handler");
    if (!event.is_string()) {
      answer(invocation, fail(missing_argument("listen", "event")));
    } else if (!handler.is_number_unsigned()) {
      answer(invocation, fail(missing_argument("listen", "handler")));
    } else {
      std::uint64_t id = next_listener_id_++;
      listeners_.push_back({event.get<std::string>(), id, handler.get<std::uint64_t>()});
      answer_value(invocation, Json(id));
    }
    return true;
  }
  if (invocation.name == kEventUnlisten) {
    Json id = argument_field(invocation, "eventId");
    if (!id.is_number_unsigned()) {
      answer(invocation, fail(missing_argument("unlisten", "eventId")));
    } else {
      // An unknown id removes nothing and still gets a success answer.
      std::erase_if(listeners_, [&](const Listener& l) { return l.id == id.get<std::uint64_t>(); });
      answer(invocation, ok());
    }
    return true;
  }
  return false;
}

}  // namespace veldrin::host
