#pragma once
// A small asset set made in the test, so the serving rules can be checked on chosen files.

#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "config/embedded_assets.h"

namespace veldrin::config::testing {

class AssetFixture {
 public:
  // Adds a file stored as written by the build: Brotli-compressed.
  AssetFixture& add(std::string path, const std::string& content) {
    std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = compressed.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                          &size, compressed.data());
    compressed.resize(size);
    return add_raw(std::move(path), std::move(compressed));
  }

  // Adds bytes as they are, e.g. a damaged stream.
  AssetFixture& add_raw(std::string path, std::vector<std::uint8_t> bytes) {
    paths_.push_back(std::move(path));
    bytes_.push_back(std::move(bytes));
    assets_.push_back({paths_.back(), bytes_.back()});
    return *this;
  }

  EmbeddedAssetSet set() const { return {assets_, {}}; }

 private:
  std::deque<std::string> paths_;  // stable addresses for the views below
  std::deque<std::vector<std::uint8_t>> bytes_;
  std::vector<EmbeddedAsset> assets_;
};

}  // namespace veldrin::config::testing
