#pragma once
// The texts that cross the bridge for one call, whatever the toolkit. The page's script
// (bridge_script.h) posts {name, args} or {name, bytes}, the bytes in base64, and is answered
// with the envelope {ok, value | error}. Pure; any thread.

#include <string>

#include "host/invocation.h"

namespace veldrin::host {

// The answer to a message that read_bridge_message refused.
inline constexpr const char* kUnreadableCall = "The launcher could not read the call.";

// Sets the invocation's name and arguments (an empty object when the message has neither
// args nor bytes). False when the text is not such a message or nests deeper than the JSON
// limit; the invocation may then be partly set and is to be refused. The bytes are read as
// leniently as the engine's own decoders do: a character outside the base64 alphabet is
// skipped, and an unfinished group of four at the end is dropped.
bool read_bridge_message(const char* text, Invocation& invocation);

// The envelope the script settles its promise with; an empty result text counts as null.
std::string reply_envelope(const InvokeOutcome& outcome);

}  // namespace veldrin::host
