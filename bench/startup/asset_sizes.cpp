// The page files embedded in this build: "<path> <bytes> <compressed bytes>" a line, read from
// the table the launcher serves from (Brotli, quality 11, compressed at build time).
#include <cstdio>
#include <optional>
#include <string>

#include "config/embedded_assets.h"

int main() {
  const veldrin::config::EmbeddedAssetSet& set = veldrin::config::embedded_asset_set();
  for (const veldrin::config::EmbeddedAsset& asset : set.assets) {
    std::optional<std::string> bytes = veldrin::config::lookup_asset(set, asset.path);
    if (!bytes) return 1;
    std::printf("%.*s %zu %zu\n", static_cast<int>(asset.path.size()), asset.path.data(),
                bytes->size(), asset.compressed.size());
  }
  return 0;
}
