#pragma once
// Validity of a published build before an install or repair starts.

#include "common/result.h"
#include "installation/remote_game_version.h"

namespace veldrin::installation {

inline constexpr const char* kManifestInvalid = "The game manifest is invalid.";
inline constexpr const char* kManifestUnsafeExecutable =
    "The game manifest contains an unsafe executable path.";

// An "https://" address (lower case), a size above 0, 64 hexadecimal digits (either case),
// then a safe executable path. The address is not parsed and the version may be anything.
Status validate_release_description(const RemoteGameVersion& release);

}  // namespace veldrin::installation
