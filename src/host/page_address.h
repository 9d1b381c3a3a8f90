#pragma once
// The page's private origin as addresses see it (pure).

#include <string_view>

namespace veldrin::host {

// Whether the address belongs to the page's origin "veldrin://localhost" exactly (no other
// host, port or user part).
bool is_page_address(std::string_view uri);

// The address without its origin, e.g. "/admin?x=1"; "/" when nothing follows the origin.
// Only meaningful for page addresses.
std::string_view page_request_path(std::string_view uri);

}  // namespace veldrin::host
