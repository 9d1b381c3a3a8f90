#pragma once
// UTF-8 text to and from the UTF-16 that every Win32 call takes.

#include <optional>
#include <string>
#include <string_view>

namespace veldrin::platform {

// Nothing when the text is not valid UTF-8.
std::optional<std::wstring> to_wide(std::string_view utf8);

// Nothing when the units are not valid UTF-16 (a lone surrogate).
std::optional<std::string> from_wide(std::wstring_view utf16);

}  // namespace veldrin::platform
