#pragma once
// UTF-8 validity, as the record reader and the path-to-text conversion need it.

#include <string>
#include <string_view>

namespace veldrin::filesystem {

bool is_valid_utf8(std::string_view bytes);

// The bytes with each ill-formed subsequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace veldrin::filesystem
