#pragma once
// The page's grant on the host's own and the plug-ins' commands, and the check (pure).

#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrin::config {

struct InvokeOrigin {
  std::string_view window_label;  // "main"
  bool local_content = false;     // the invoking document is the embedded page
};

// Whether the page may invoke the command. System commands (no "plugin:" prefix) pass from
// local content without a lookup; anything refused answers
// "Command <name> not allowed by ACL".
Status check_invocation(std::string_view command, const InvokeOrigin& origin);

// Number of keys in the allowed-command table (110).
std::size_t allowed_command_count();

}  // namespace veldrin::config
