#pragma once
// Reading the process environment through an injectable reader, so tests can give the
// variables a component sees without changing the process's own.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin::platform {

using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// The variable through reader, or from the process environment when reader is empty.
std::optional<std::string> read_environment(const EnvironmentReader& reader, std::string_view name);

}  // namespace veldrin::platform
