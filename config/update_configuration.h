#pragma once
// Where and how the launcher updates itself, written once: the configuration's updater
// settings and the updater's own defaults both read it.

#include <string>
#include <string_view>

namespace veldrin::config {

// The check address under the update host; the client fills in both placeholders.
inline constexpr const char* kUpdateEndpointPath =
    "/api/launcher/update/windows/{{arch}}/{{current_version}}";
// How a Windows installer runs: "basicUi", "quiet" or "passive".
inline constexpr const char* kUpdateInstallMode = "passive";

// "https://", the host and kUpdateEndpointPath.
inline std::string update_endpoint(std::string_view update_host) {
  return "https://" + std::string(update_host) + kUpdateEndpointPath;
}

}  // namespace veldrin::config
