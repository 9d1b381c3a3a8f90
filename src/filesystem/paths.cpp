/*
 * Lexical helpers for paths and relative texts. named_components reduces a path to its named
 * parts, leaving out the root and any empty or "." parts. path_parent rebuilds a path from those
 * parts, and path_starts_with compares them. The Iterator scans a text for either separator, and
 * join_relative_text walks its components, resolving ".." against the names it has collected so
 * far. path_to_text turns the native form into UTF-8.
 */
#include "filesystem/paths.h"

#include <vector>

#include "common/utf8.h"

namespace veldrin::filesystem {

namespace {

// The named components of a path, without empty (trailing separator) and "." ones.
std::vector<std::filesystem::path> named_components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> names;
  // relative_path drops the root, so "/a/b/" yields "a", "b" and then an empty element for the
  // trailing separator, which the next line skips.
  for (const auto& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    names.push_back(part);
  }
  return names;
}

}  // namespace

// end_ stops at the next separator or at the text's end. For "a\b" from 0 this gives end_ 1 and
// the view "a".
PathComponents::Iterator::Iterator(std::string_view text, std::size_t start)
    : text_(text), start_(start), end_(start) {
  while (end_ < text_.size() && !is_path_separator(text_[end_])) ++end_;
}

PathComponents::Iterator& PathComponents::Iterator::operator++() {
  *this = Iterator(text_, end_ < text_.size() ? end_ + 1 : text_.size());
  return *this;
}

PathComponents::Iterator PathComponents::Iterator::operator++(int) {
  Iterator before = *this;
  ++*this;
  return before;
}

std::optional<std::filesystem::path> path_parent(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> names = named_components(path);
  if (names.empty()) return std::nullopt;
  names.pop_back();
  // "/a" keeps its root and gives "/", while the relative "a" has nothing left and gets no parent;
  // "a/b" gives "a".
  if (names.empty() && !path.has_root_path()) return std::nullopt;
  std::filesystem::path parent = path.root_path();
  for (const auto& name : names) parent /= name;
  return parent;
}

bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& base) {
  // Differing roots never match, even when the named parts agree.
  if (path.root_path() != base.root_path()) return false;
  std::vector<std::filesystem::path> own = named_components(path);
  std::vector<std::filesystem::path> prefix = named_components(base);
  if (prefix.size() > own.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Native strings are compared exactly, so "bc" against "b" fails, as does any difference in
    // case.
    if (own[i].native() != prefix[i].native()) return false;
  }
  return true;
}

std::filesystem::path join_relative_text(const std::filesystem::path& base,
                                         std::string_view relative) {
  std::vector<std::string> names;
  for (std::string_view name : PathComponents(relative)) {
    // ".." removes only a name taken from the text, and is dropped when none is left. With base
    // "/g", "a/../b" gives "/g/b" and "../x" gives "/g/x".
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
  }
  std::filesystem::path joined = base;
  for (const auto& name : names) joined /= name;
  return joined;
}

std::string path_to_text(const std::filesystem::path& path) {
#ifdef _WIN32
  // Windows paths are UTF-16 units.
  const std::wstring& units = path.native();
  // Each wide unit is copied into a char16_t, so the text is handed over as UTF-16 units.
  return utf16_to_valid_utf8(std::u16string(units.begin(), units.end()));
#else
  return to_valid_utf8(path.native());
#endif
}

}  // namespace veldrin::filesystem
