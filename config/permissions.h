#pragma once
// The page's grant on the host's own and the plug-ins' commands, and the check (pure).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace veldrin::config {

struct InvokeOrigin {
  std::string_view window_label;  // "main"
  bool local_content = false;     // the invoking document is the embedded page
};

enum class ContentKind { kLocal, kRemote };

struct AllowedCommandEntry {
  ContentKind content = ContentKind::kLocal;
  std::vector<std::string> window_patterns;  // exact labels: no pattern here has a wildcard
};

// "plugin:<module>|<command>" -> its entries.
using AllowedCommandTable = std::map<std::string, std::vector<AllowedCommandEntry>, std::less<>>;

// The resolved grant: the capability "main-window-access" expanded through the permission
// manifests of the host's modules and plug-ins. Built once; safe to read from any thread.
const AllowedCommandTable& allowed_command_table();

// Whether the page may invoke the command. System commands (no "plugin:" prefix) pass from
// local content without a lookup; anything refused answers
// "Command <name> not allowed by ACL".
Status check_invocation(std::string_view command, const InvokeOrigin& origin);
Status check_invocation(const AllowedCommandTable& table, std::string_view command,
                        const InvokeOrigin& origin);

// Number of keys in the allowed-command table (110).
std::size_t allowed_command_count();

}  // namespace veldrin::config
