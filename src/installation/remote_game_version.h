#pragma once
// The release description of one game build, as the page hands it over.

#include <cstdint>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace veldrin::installation {

struct RemoteGameVersion {
  std::string version;
  std::string download_url;  // "downloadUrl"
  std::uint64_t size = 0;
  std::string sha256;
  std::string executable;
};

// Reads the "game" argument (an object, or an array of the five fields in order).
// Fails with the JSON reader's inner message.
Result<RemoteGameVersion> read_game_argument(const Json& value);

}  // namespace veldrin::installation
