#include "installation/safe_path.h"

namespace veldrin::installation {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool is_safe_relative_path(std::string_view path) {
  if (path.empty()) return false;
  // The system reads a name only up to a NUL byte, so it would use another file.
  if (path.find('\0') != std::string_view::npos) return false;
  // A leading separator is a root, or the start of a share, device or extended prefix.
  if (is_separator(path.front())) return false;
  // A drive prefix, with or without a root after it ("C:game.exe", "C:\game.exe").
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace veldrin::installation
