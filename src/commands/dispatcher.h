#pragma once
// The command handler: recognises the launcher's 21 commands, reads their arguments in
// their fixed order, calls the bodies and answers the page exactly once.

#include "host/invocation.h"

namespace veldrin::commands {

// Main thread. True when the name is one of the 21 commands: the invocation is then
// answered, now or by a background task. False otherwise: it is released unanswered and
// the host answers "Command <name> not found".
bool dispatch_command(host::Invocation&& invocation);

}  // namespace veldrin::commands
