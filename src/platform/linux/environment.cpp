/*
 * Reads variables through an optional reader and sets defaults the launcher owns. It builds the
 * environment for started programs with those defaults left out, so a child sees what the launcher
 * inherited.
 */
#include "platform/environment.h"

#include <algorithm>
#include <cstdlib>

extern char** environ;

namespace veldrin::platform {

namespace {

// The variables set_own_environment_default set: written before other threads run, read-only
// after.
std::vector<std::string> own_variables;

}  // namespace

std::optional<std::string> read_environment(const EnvironmentReader& reader,
                                            std::string_view name) {
  // A set reader replaces the process environment entirely, and its answer stands even when it is
  // nullopt.
  if (reader) return reader(name);
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void set_own_environment_default(std::string_view name, std::string_view value) {
  const std::string variable(name);
  // A variable already present is left alone and not recorded, so only names this function created
  // are stripped later.
  if (std::getenv(variable.c_str()) != nullptr) return;
  if (::setenv(variable.c_str(), std::string(value).c_str(), 0) == 0) {
    own_variables.push_back(variable);
  }
}

std::vector<std::string> started_program_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // An entry without '=' gives npos, so its whole text counts as the name.
    const std::string_view name = text.substr(0, text.find('='));
    if (std::find(own_variables.begin(), own_variables.end(), name) == own_variables.end()) {
      entries.emplace_back(text);
    }
  }
  return entries;
}

}  // namespace veldrin::platform
