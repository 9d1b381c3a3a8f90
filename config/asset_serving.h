#pragma once
// How the host answers the page's requests from the embedded assets (pure).

#include <string>
#include <string_view>

#include "config/embedded_assets.h"

namespace veldrin::config {

struct ServedResponse {
  int status = 200;
  std::string mime_type;
  std::string body;
};

// request_path is the address without its origin, e.g. "/admin?x=1#y".
ServedResponse serve_asset_request(const EmbeddedAssetSet& set, std::string_view request_path);

// The content type for a path and its bytes: sniffed unless ".svg", else by extension.
std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace veldrin::config
