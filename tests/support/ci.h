#pragma once
// Under CI (CI=true) a missing bus, keyring or display fails a test instead of skipping it.

#include <cstdlib>
#include <string_view>

namespace veldrin::testing {

inline bool running_under_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace veldrin::testing
