#pragma once
// Path rules shared by the installation checks: a parent that handles trailing separators
// and roots, whole-component containment, and the components of Windows-style relative
// texts (slash and backslash both separate), walked once here and joined lexically.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin::filesystem {

// Slash and backslash both separate the components of a relative text, as on Windows.
constexpr bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// The components of a relative text, in order, as views into it. A leading or doubled
// separator gives an empty component; a trailing one only ends the last component, and an
// empty text has none. What a component may be is the caller's rule.
class PathComponents {
 public:
  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    std::string_view operator*() const { return text_.substr(start_, end_ - start_); }
    Iterator& operator++();
    Iterator operator++(int);
    bool operator==(const Iterator& other) const { return start_ == other.start_; }

   private:
    friend class PathComponents;
    Iterator(std::string_view text, std::size_t start);

    std::string_view text_;
    std::size_t start_ = 0;  // the text's size once past the last component
    std::size_t end_ = 0;
  };

  explicit PathComponents(std::string_view text) : text_(text) {}
  Iterator begin() const { return Iterator(text_, 0); }
  Iterator end() const { return Iterator(text_, text_.size()); }

 private:
  std::string_view text_;
};

// The folder that holds the path, lexically: "/a/b/" -> "/a", "/a/./b" -> "/a".
// Nothing for a root ("/"), an empty path, or a single relative name.
std::optional<std::filesystem::path> path_parent(const std::filesystem::path& path);

// Whether path is base or lies below it, comparing whole components exactly (so "/a/bc"
// does not start with "/a/b"). Both sides should be canonical.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& base);

// base joined with the components of a relative text (PathComponents); empty and "."
// components are dropped and ".." removes the component before it (never
// one of base's). Callers check the text first (safe-path or safe-name rule).
std::filesystem::path join_relative_text(const std::filesystem::path& base,
                                         std::string_view relative);

// The path as UTF-8 text; byte sequences that are not valid UTF-8 become U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace veldrin::filesystem
