// Minisign keys, signatures and the verification, under the fixed key pair the seed script
// made with minisign in the build tree. The input is a little-endian 16-bit length, that
// many bytes of signature text, then the signed file. Properties: the genuine signature of
// the file verifies and refuses a changed file; a fuzzed signature verifies only when it
// carries the very signatures the key's owner would have made; a fuzzed key text verifies
// the genuine signature only when it holds the same key.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "updater/minisign.h"
#include "updater/minisign_signer.h"

namespace {

using namespace veldrin::updater;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  FUZZ_CHECK(in.good());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string second_line(const std::string& text) {
  std::size_t start = text.find('\n') + 1;
  return text.substr(start, text.find('\n', start) - start);
}

struct FixedKey {
  std::string public_key_text;  // base64 of the public key file, as the build embeds it
  std::string key_id;
  std::string secret_key;  // libsodium's 64 bytes
};

const FixedKey& fixed_key() {
  static const FixedKey key = [] {
    FUZZ_CHECK(sodium_init() >= 0);
    std::string folder = VELDRIN_FUZZ_KEY_DIR;
    FixedKey made;
    made.public_key_text = testing::base64(read_file(folder + "/fuzz.pub"));
    // An unencrypted secret key file: algorithm, KDF and checksum tags, salt and limits,
    // then the key id and the secret key.
    auto secret = decode_base64(second_line(read_file(folder + "/fuzz.key")));
    FUZZ_CHECK(secret && secret->size() >= 126 && secret->substr(2, 2) == std::string(2, '\0'));
    made.key_id = secret->substr(54, 8);
    made.secret_key = secret->substr(62, 64);
    return made;
  }();
  return key;
}

std::string sign_raw(std::string_view message) {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(fixed_key().secret_key.data()));
  return signature;
}

std::string blake2b(std::string_view bytes) {
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  return digest;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

template <std::size_t N>
std::string_view view(const std::array<std::uint8_t, N>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), N};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t length = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  std::string_view fuzzed(reinterpret_cast<const char*>(data) + 2, length);
  std::string file(reinterpret_cast<const char*>(data) + 2 + length, size - 2 - length);
  const FixedKey& key = fixed_key();

  testing::SignatureParts genuine;
  genuine.key_id = key.key_id;
  genuine.signature = sign_raw(blake2b(file));
  genuine.trusted_line = "trusted comment: timestamp:1767225600\tfile:update.exe";
  genuine.global_signature = sign_raw(genuine.signature + "timestamp:1767225600\tfile:update.exe");
  FUZZ_CHECK(verify_minisign(bytes_of(file), genuine.text(), key.public_key_text));
  FUZZ_CHECK(!verify_minisign(bytes_of(file + "x"), genuine.text(), key.public_key_text));
  if (!file.empty()) {
    std::string changed = file;
    changed[changed.size() / 2] ^= 0x01;
    FUZZ_CHECK(!verify_minisign(bytes_of(changed), genuine.text(), key.public_key_text));
  }

  if (verify_minisign(bytes_of(file), fuzzed, key.public_key_text)) {
    auto signature = read_minisign_signature(fuzzed);
    FUZZ_CHECK(signature.has_value());
    FUZZ_CHECK(view(signature->key_id) == key.key_id);
    FUZZ_CHECK(view(signature->signature) == sign_raw(signature->prehashed ? blake2b(file) : file));
    FUZZ_CHECK(view(signature->global_signature) ==
               sign_raw(std::string(view(signature->signature)) + signature->trusted_comment));
  }
  if (verify_minisign(bytes_of(file), genuine.text(), fuzzed)) {
    auto fuzzed_key = read_minisign_public_key(fuzzed);
    auto real_key = read_minisign_public_key(key.public_key_text);
    FUZZ_CHECK(fuzzed_key && real_key && fuzzed_key->key == real_key->key &&
               fuzzed_key->key_id == real_key->key_id);
  }
  return 0;
}
