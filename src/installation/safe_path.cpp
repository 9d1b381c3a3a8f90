#include "installation/safe_path.h"

#include "filesystem/paths.h"

namespace veldrin::installation {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool is_safe_relative_path(std::string_view path) {
  if (path.empty()) return false;
  // The system reads a name only up to a NUL byte, so it would use another file.
  if (path.find('\0') != std::string_view::npos) return false;
  // A leading separator is a root, or the start of a share, device or extended prefix.
  if (filesystem::is_path_separator(path.front())) return false;
  // A drive prefix, with or without a root after it ("C:game.exe", "C:\game.exe").
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return false;
  for (std::string_view component : filesystem::PathComponents(path)) {
    if (component == "..") return false;
  }
  return true;
}

}  // namespace veldrin::installation
