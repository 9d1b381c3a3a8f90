#pragma once
// Path rules shared by the installation checks: a parent that handles trailing separators
// and roots, whole-component containment, and joining Windows-style relative texts (slash
// and backslash both separate) lexically.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin::filesystem {

// The folder that holds the path, lexically: "/a/b/" -> "/a", "/a/./b" -> "/a".
// Nothing for a root ("/"), an empty path, or a single relative name.
std::optional<std::filesystem::path> path_parent(const std::filesystem::path& path);

// Whether path is base or lies below it, comparing whole components exactly (so "/a/bc"
// does not start with "/a/b"). Both sides should be canonical.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& base);

// base joined with a relative text whose components slash and backslash both separate;
// empty and "." components are dropped and ".." removes the component before it (never
// one of base's). Callers check the text first (safe-path or safe-name rule).
std::filesystem::path join_relative_text(const std::filesystem::path& base,
                                         std::string_view relative);

// The path as UTF-8 text; byte sequences that are not valid UTF-8 become U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace veldrin::filesystem
