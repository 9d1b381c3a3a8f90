#pragma once
// The tables that veldrin_embed_assets generates from the page build at build time.

#include <cstdint>
#include <span>
#include <string_view>

#include "config/embedded_assets.h"

namespace veldrin::config::generated {

extern const std::span<const EmbeddedAsset> kEmbeddedAssetTable;  // path -> Brotli bytes
extern const std::span<const std::string_view> kScriptHashList;   // "'sha256-<base64>'"

}  // namespace veldrin::config::generated
