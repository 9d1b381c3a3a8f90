#pragma once
// The update client: prepared from the settings, it asks each endpoint whether a newer
// signed build is published. Runs on the calling (background) thread; keeps no state.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/https_client.h"
#include "updater/semantic_version.h"
#include "updater/update_settings.h"
#include "updater/updater_dependencies.h"

namespace veldrin::updater {

inline constexpr const char* kConfigurationInvalid = "Launcher update configuration is invalid.";
inline constexpr const char* kServiceUnavailable = "Launcher update service is unavailable.";

struct UpdateClient {
  std::vector<std::string> endpoints;  // https templates in their written form
  std::string pubkey;
  std::chrono::seconds time_limit{0};  // per check request, connection to end of body
  SemanticVersion current_version;
  std::string bundle_type;
  std::string user_agent;  // name, "/", version
  platform::HttpsTrust trust;
  platform::EnvironmentReader environment;
};

struct OfferedUpdate {
  SemanticVersion version;
  std::string download_url;
  std::string signature;
};

// "Launcher update configuration is invalid." for an endpoint that is not an absolute https
// URL; "Launcher update service is unavailable." when the running version is unusable.
Result<UpdateClient> configure_update_client(const LauncherUpdateSettings& settings,
                                             std::chrono::seconds time_limit,
                                             const UpdaterDependencies& dependencies);

// The offered update when the endpoint publishes a newer version, nothing when it answers 204
// or an older or equal one. Fails (sentence never shown) on no answer, a refused certificate,
// the time limit, a status outside 200-299, an answer over 1 MiB or a manifest without a
// usable entry.
Result<std::optional<OfferedUpdate>> check_for_update(const UpdateClient& client);

// The identification sent as "user-agent".
std::string update_user_agent();

}  // namespace veldrin::updater
