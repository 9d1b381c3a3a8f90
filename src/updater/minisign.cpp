/*
 * Reads minisign public-key and signature files, each given as base64 of the whole file, and
 * verifies an update file with them through libsodium. Both readers decode the outer text, split
 * it into lines, and check the exact line count and the untrusted-comment line. They then decode
 * the inner base64 lines into fixed-size byte arrays. verify_minisign reads both, requires equal
 * key ids, then checks the file signature and the global signature in that order.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/utf8.h"

namespace veldrin::updater {

namespace {

constexpr const char* kNotValid = "The update signature is not valid.";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The lines of a decoded file; a final line feed ends the last line, and a carriage return
// before a line feed belongs to the line ending.
std::vector<std::string_view> split_lines(std::string_view text) {
  // "a\r\nb\n" gives "a" and "b", and "a\n\nb" gives "a", "" and "b". A "\r" at the end of a last
  // line that has no line feed after it is kept.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Result<std::vector<std::string_view>> decoded_lines(std::string_view text, std::string& storage,
                                                    std::size_t count) {
  Result<std::string> decoded = decode_base64(text);
  if (!decoded || !is_valid_utf8(*decoded)) return fail(kNotValid);
  // The returned views point into storage, so the caller's string must outlive them; each reader
  // keeps that string as a local.
  storage = std::move(*decoded);
  std::vector<std::string_view> lines = split_lines(storage);
  // The count must match exactly, so a file ending in two line feeds fails, because its empty last
  // line counts as an extra line.
  if (lines.size() != count || !lines[0].starts_with(kUntrustedPrefix)) return fail(kNotValid);
  return lines;
}

template <std::size_t N>
void copy_bytes(const std::string& from, std::size_t offset, std::array<std::uint8_t, N>& to) {
  std::memcpy(to.data(), from.data() + offset, N);
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  // Its random numbers and its faster code paths are chosen once; later calls only look.
  if (sodium_init() < 0) return fail(kNotValid);
  // Each 4 characters decode to at most 3 bytes, plus 3 spare; for example, 12 characters get a
  // 12-byte buffer, later shrunk to the decoded length.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // With no ignored characters, any whitespace fails. With a null end pointer, the whole text must
  // decode.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fail(kNotValid);
  }
  out.resize(length);
  return out;
}

Result<MinisignPublicKey> read_minisign_public_key(std::string_view text) {
  std::string file;
  auto lines = decoded_lines(text, file, 2);
  if (!lines) return fail(lines.error());
  Result<std::string> key_line = decode_base64((*lines)[1]);
  // 2 + 8 + 32 = 42 bytes: the "Ed" algorithm tag, the key id at offset 2 and the key at offset
  // 10.
  if (!key_line || key_line->size() != 2 + 8 + 32 || !key_line->starts_with("Ed")) {
    return fail(kNotValid);
  }
  MinisignPublicKey key;
  copy_bytes(*key_line, 2, key.key_id);
  copy_bytes(*key_line, 10, key.key);
  return key;
}

Result<MinisignSignature> read_minisign_signature(std::string_view text) {
  std::string file;
  auto lines = decoded_lines(text, file, 4);
  if (!lines) return fail(lines.error());
  Result<std::string> signature_line = decode_base64((*lines)[1]);
  if (!signature_line || signature_line->size() != 2 + 8 + 64) return fail(kNotValid);
  MinisignSignature signature;
  if (signature_line->starts_with("ED")) {
    signature.prehashed = true;
  } else if (!signature_line->starts_with("Ed")) {
    return fail(kNotValid);
  }
  copy_bytes(*signature_line, 2, signature.key_id);
  copy_bytes(*signature_line, 10, signature.signature);
  // The trusted comment is kept without its prefix, because exactly that text is what the global
  // signature covers.
  if (!(*lines)[2].starts_with(kTrustedPrefix)) return fail(kNotValid);
  signature.trusted_comment = std::string((*lines)[2].substr(kTrustedPrefix.size()));
  Result<std::string> global = decode_base64((*lines)[3]);
  if (!global || global->size() != 64) return fail(kNotValid);
  copy_bytes(*global, 0, signature.global_signature);
  return signature;
}

Status verify_minisign(std::span<const std::uint8_t> file, std::string_view signature_text,
                       std::string_view public_key_text) {
  Result<MinisignPublicKey> key = read_minisign_public_key(public_key_text);
  if (!key) return fail(key.error());
  Result<MinisignSignature> signature = read_minisign_signature(signature_text);
  if (!signature) return fail(signature.error());
  if (signature->key_id != key->key_id) return fail(kNotValid);

  // crypto_generichash_BYTES_MAX is 64, so the prehashed form signs the 64-byte BLAKE2b digest of
  // the whole file.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> signed_bytes = file;
  if (signature->prehashed) {
    crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
    signed_bytes = digest;
  }
  if (crypto_sign_verify_detached(signature->signature.data(), signed_bytes.data(),
                                  signed_bytes.size(), key->key.data()) != 0) {
    return fail(kNotValid);
  }
  // The global message is the 64 signature bytes followed by the trusted comment, so an altered
  // comment fails even when the file signature holds.
  std::vector<std::uint8_t> global_message(signature->signature.begin(),
                                           signature->signature.end());
  global_message.insert(global_message.end(), signature->trusted_comment.begin(),
                        signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), global_message.data(),
                                  global_message.size(), key->key.data()) != 0) {
    return fail(kNotValid);
  }
  return ok();
}

}  // namespace veldrin::updater
