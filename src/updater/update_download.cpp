#include "updater/update_download.h"

#include <limits>

namespace veldrin::updater {

namespace {

constexpr const char* kDownloadFailed = "The update download failed.";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> announced_length(const std::vector<platform::HttpsHeader>& headers) {
  for (const auto& header : headers) {
    if (!equals_ignoring_case(header.name, "content-length")) continue;
    std::string_view value = header.value;
    if (value.empty()) return std::nullopt;
    std::uint64_t length = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      auto digit = static_cast<std::uint64_t>(c - '0');
      if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
      length = length * 10 + digit;
    }
    return length;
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
  request.low_speed_bytes = 1;
  request.max_body_bytes = options.max_bytes;
  request.environment = options.environment;

  std::vector<std::uint8_t> buffer;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  platform::HttpsCallbacks callbacks;
  callbacks.on_head = [&](const platform::HttpsHead& head) {
    total = announced_length(head.headers);
    return head.status >= 200 && head.status <= 299;
  };
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    buffer.insert(buffer.end(), chunk.begin(), chunk.end());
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
