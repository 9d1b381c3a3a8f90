/*
 * Downloads one update file into memory over HTTPS, reporting the running byte count after each
 * chunk. The total passed along is the Content-Length read by announced_length from the response
 * head.
 */
#include "updater/update_download.h"

#include <limits>

#include "common/ascii.h"
#include "common/decimal.h"

namespace veldrin::updater {

namespace {

constexpr const char* kDownloadFailed = "The update download failed.";

}  // namespace

std::optional<std::uint64_t> announced_length(const std::vector<platform::HttpsHeader>& headers) {
  for (const auto& header : headers) {
    // Only the first "content-length" header counts. If its value does not parse, the result is
    // nothing, and later headers are never tried.
    if (!equals_ignoring_ascii_case(header.name, "content-length")) continue;
    return parse_decimal(header.value);
  }
  return std::nullopt;
}

Result<std::vector<std::uint8_t>> download_update_file(const std::string& url,
                                                       const UpdateDownloadOptions& options,
                                                       const ChunkReport& report) {
  platform::HttpsRequest request;
  request.url = url;
  request.extra_headers = {{"accept", "application/octet-stream"},
                           {"user-agent", options.user_agent}};
  request.trust = options.trust;
  request.follow_https_redirects = true;
  request.low_speed_time = options.low_speed_time;
  // Together with low_speed_time, this aborts the transfer when less than 1 byte per second
  // arrives for that long.
  request.low_speed_bytes = 1;
  request.max_body_bytes = options.max_bytes;
  request.environment = options.environment;

  std::vector<std::uint8_t> buffer;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  platform::HttpsCallbacks callbacks;
  callbacks.on_head = [&](const platform::HttpsHead& head) {
    total = announced_length(head.headers);
    // Any 2xx status, 204 included, accepts the body.
    return head.status >= 200 && head.status <= 299;
  };
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    buffer.insert(buffer.end(), chunk.begin(), chunk.end());
    // The count stops at the largest uint64 instead of wrapping. At max-10 with a 20-byte chunk,
    // only 10 is added.
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - downloaded;
    downloaded += chunk.size() < room ? chunk.size() : room;
    report(downloaded, total);
    return true;
  };
  if (platform::https_get(request, callbacks).end != platform::HttpsEnd::kComplete) {
    return fail(kDownloadFailed);
  }
  return buffer;
}

}  // namespace veldrin::updater
