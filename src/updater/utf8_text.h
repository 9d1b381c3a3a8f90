#pragma once
// UTF-8 checks for texts that come from outside: signature files and process arguments.

#include <string>
#include <string_view>

namespace veldrin::updater {

bool is_valid_utf8(std::string_view bytes);

// Each byte that starts no valid sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace veldrin::updater
