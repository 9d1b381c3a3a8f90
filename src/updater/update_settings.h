#pragma once
// The compiled-in update settings: the endpoint template and the minisign public key that
// verifies update files.

#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrin::updater {

inline constexpr const char* kUpdatesNotConfigured =
    "Launcher updates are not configured for this build.";

struct LauncherUpdateSettings {
  std::string pubkey;    // base64 of a minisign public-key file
  std::string endpoint;  // https template ending in {{current_version}}
};

// Fails with kUpdatesNotConfigured when the key is blank (Unicode white space only) or the
// template does not end with "{{current_version}}". The key is kept untrimmed.
Result<LauncherUpdateSettings> load_update_settings(std::string_view pubkey,
                                                    std::string_view endpoint);

// The build's own endpoint (the configuration's, on the compiled-in update host) and key.
std::string compiled_in_endpoint();
std::string compiled_in_public_key();
// The PEM authorities the update client trusts beside the system store; empty in release
// builds (the demo and test builds add their demo CA).
std::string compiled_in_extra_roots();

// The text without leading and trailing Unicode white space (UTF-8).
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace veldrin::updater
