#pragma once
// A home of its own for a launcher start: HOME and the XDG data, cache and config folders in
// one fresh temporary folder, so a start never reads or writes the real home. Header-only, so
// that every suite's support files can use it without another library.

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace veldrin::testing {

// A new empty folder under /tmp; "" when none could be made. The caller removes it.
inline std::string make_fresh_home() {
  char pattern[] = "/tmp/veldrin-home-XXXXXX";
  return mkdtemp(pattern) == nullptr ? "" : pattern;
}

// HOME and the XDG data, cache and config folders, each with its place in home (the folders
// themselves are not made).
inline std::vector<std::pair<const char*, std::string>> fresh_home_variables(
    const std::string& home) {
  return {{"HOME", home},
          {"XDG_DATA_HOME", home + "/data"},
          {"XDG_CACHE_HOME", home + "/cache"},
          {"XDG_CONFIG_HOME", home + "/config"}};
}

// Points this process at a fresh home; call before anything asks GLib for those folders.
// Returns the home, "" when none could be made (and nothing changed).
inline std::string use_fresh_home() {
  const std::string home = make_fresh_home();
  if (home.empty()) return home;
  for (const auto& [name, value] : fresh_home_variables(home)) setenv(name, value.c_str(), 1);
  return home;
}

}  // namespace veldrin::testing
