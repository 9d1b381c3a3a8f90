#pragma once
// Minisign signatures of update files: the public key and signature file layouts, and the
// Ed25519 check of both algorithms ("Ed" over the bytes, "ED" over their BLAKE2b-512 digest)
// together with the global signature over the signature and the trusted comment.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrin::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Standard base64 with padding; any other character, a missing pad or stray bits fail.
Result<std::string> decode_base64(std::string_view text);

// `text` is the base64 of the public-key file: an "untrusted comment: " line, then the key
// line (base64 of "Ed", the key id and the 32 key bytes), each ended by a line feed.
Result<MinisignPublicKey> read_minisign_public_key(std::string_view text);

// `text` is the base64 of the signature file: an "untrusted comment: " line, the signature
// line, a "trusted comment: " line and the global signature line.
Result<MinisignSignature> read_minisign_signature(std::string_view text);

// Succeeds only when the key ids match and both signatures verify. Every failure is
// "The update signature is not valid." (never shown).
Status verify_minisign(std::span<const std::uint8_t> file, std::string_view signature_text,
                       std::string_view public_key_text);

}  // namespace veldrin::updater
