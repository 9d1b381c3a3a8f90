#pragma once
// The download of an offered update file into memory, with a progress report per chunk.
// Runs on the calling (background) thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/https_client.h"

namespace veldrin::updater {

struct UpdateDownloadOptions {
  std::string user_agent;
  platform::HttpsTrust trust;
  platform::EnvironmentReader environment;
  std::chrono::seconds low_speed_time{60};  // under 1 byte per second for this long fails
  std::uint64_t max_bytes = 0;              // a body past this fails
};

// Called after each chunk with the running total (held at the largest value) and the
// announced size.
using ChunkReport =
    std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// The whole body. Fails (sentence never shown) on no answer, a status outside 200-299, a
// broken body or either limit.
Result<std::vector<std::uint8_t>> download_update_file(const std::string& url,
                                                       const UpdateDownloadOptions& options,
                                                       const ChunkReport& report);

// "Content-Length" when it is visible ASCII reading as an unsigned decimal number.
std::optional<std::uint64_t> announced_length(const std::vector<platform::HttpsHeader>& headers);

}  // namespace veldrin::updater
