/*
 * Finds an asset by its exact path in a set's table and inflates its Brotli bytes with a streaming
 * decoder. It returns nothing when the path is absent or when the bytes do not decode to exactly
 * one complete stream.
 */
#include "config/embedded_assets.h"

#include <brotli/decode.h>

#include <memory>

namespace veldrin::config {

namespace {

std::optional<std::string> decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string output;
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  // Output arrives in 64 KiB pieces: each pass appends what the decoder wrote and loops while it
  // asks for more room, so an asset of any size decodes.
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    std::uint8_t* next_out = buffer;
    std::size_t available_out = sizeof buffer;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    output.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes after the stream mean the table entry is not what was written.
        if (available_in != 0) return std::nullopt;
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

// A linear scan where the first entry with an equal path wins; each call decompresses anew, and a
// corrupt entry gives nothing just as a missing one does.
std::optional<std::string> lookup_asset(const EmbeddedAssetSet& set, std::string_view path) {
  for (const EmbeddedAsset& asset : set.assets) {
    if (asset.path == path) return decompress(asset.compressed);
  }
  return std::nullopt;
}

}  // namespace veldrin::config
