#include "platform/environment.h"

#include <cstdlib>

namespace veldrin::platform {

std::optional<std::string> read_environment(const EnvironmentReader& reader,
                                            std::string_view name) {
  if (reader) return reader(name);
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace veldrin::platform
