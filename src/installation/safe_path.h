#pragma once
// The safe relative path rule for the published and the recorded executable. The text is
// read as a Windows path: slash and backslash both separate, a drive ("C:"), share or
// device prefix and a leading separator make it unsafe, and so does any ".." component.

#include <string_view>

namespace veldrin::installation {

// Non-empty, no NUL byte, not absolute, every component a plain name or "." ("." alone
// passes).
bool is_safe_relative_path(std::string_view path);

}  // namespace veldrin::installation
