/*
 * Tells page addresses from others by their exact origin prefix and strips that prefix to get the
 * request path.
 */
#include "host/page_address.h"

#include "config/asset_serving.h"

namespace veldrin::host {

bool is_page_address(std::string_view uri) {
  std::string_view origin = config::kPageOrigin;
  if (!uri.starts_with(origin)) return false;
  std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string_view page_request_path(std::string_view uri) {
  std::string_view rest = uri.substr(std::string_view(config::kPageOrigin).size());
  if (rest.empty() || rest.front() != '/') return "/";
  return rest;
}

}  // namespace veldrin::host
