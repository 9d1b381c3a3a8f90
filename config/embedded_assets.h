#pragma once
// The page's three files, Brotli-compressed into the executable at build time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::config {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-<hash>.js", ...
  std::span<const std::uint8_t> compressed;
};

struct EmbeddedAssetSet {
  std::span<const EmbeddedAsset> assets;            // EmbeddedAssetTable
  std::span<const std::string_view> script_hashes;  // ScriptHashList: "'sha256-<base64>'"
};

// The set generated from web/dist for this build (embedded_asset_set.cpp).
const EmbeddedAssetSet& embedded_asset_set();

// Decompresses the asset of exactly this path afresh; nothing when absent or corrupt.
std::optional<std::string> lookup_asset(const EmbeddedAssetSet& set, std::string_view path);

}  // namespace veldrin::config
