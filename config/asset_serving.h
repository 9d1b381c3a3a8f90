#pragma once
// How the host answers the page's requests from the embedded assets (pure).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/embedded_assets.h"

namespace veldrin::config {

// The page's private origin. Stable from one start to the next: local storage belongs to it.
inline constexpr const char* kPageOrigin = "veldrin://localhost";

struct ServedResponse {
  int status = 200;
  std::string mime_type;
  std::string body;
  // Every header the answer carries: Content-Type (mime_type) and Access-Control-Allow-Origin
  // always; the entry document also carries its Content-Security-Policy.
  std::vector<std::pair<std::string, std::string>> headers;
};

// request_path is the address without its origin, e.g. "/admin?x=1#y". Every path that is
// not an asset gets the entry document; status 500 with a plain-text body only when the set
// has no "/index.html". Pure: safe on any thread.
ServedResponse serve_asset_request(const EmbeddedAssetSet& set, std::string_view request_path);

// The content type for a path and its bytes: sniffed unless ".svg", else by extension.
std::string content_type_for(std::string_view path, std::string_view bytes);

// The entry document's Content-Security-Policy; connect-src and img-src name the web API's
// origin when the build has an API base address (empty: not configured).
std::string page_content_security_policy(std::string_view api_base);

}  // namespace veldrin::config
