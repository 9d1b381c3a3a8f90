// Stand-ins until the page build and the grant land.
#include "config/asset_serving.h"
#include "config/embedded_assets.h"
#include "config/permissions.h"

namespace veldrin::config {

const EmbeddedAssetSet& embedded_asset_set() {
  // An empty set: no assets and no script hashes.
  static const EmbeddedAssetSet set{};
  return set;
}

// Finds nothing for any path.
std::optional<std::string> lookup_asset(const EmbeddedAssetSet&, std::string_view) { return std::nullopt; }

ServedResponse serve_asset_request(const EmbeddedAssetSet&, std::string_view) {
  // Every request gets status 200 with one fixed HTML document and no headers.
  return {200, "text/html", "<!doctype html><title>Veldrin Launcher</title>", {}};
}

std::string content_type_for(std::string_view, std::string_view) { return "text/html"; }

Status check_invocation(std::string_view command, const InvokeOrigin& origin) {
  // Non-plugin commands from the embedded page pass, and anything else is refused with the ACL
  // message.
  if (origin.local_content && !command.starts_with("plugin:")) return ok();
  return fail("Command " + std::string(command) + " not allowed by ACL");
}

// Reports no allowed keys.
std::size_t allowed_command_count() { return 0; }

}  // namespace veldrin::config
