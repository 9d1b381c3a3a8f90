/*
 * Creates an Ed25519 key pair with libsodium and a random 8-byte key id, then renders the public
 * key and signatures as text. sign() fills a SignatureParts that keeps every field apart. A test
 * can change one field before file_text() assembles the four-line file, or before text()
 * base64-encodes that whole file once more.
 */
#pragma once
// Minisign key pairs and signatures made at test time, in the files' published layouts, so
// tests can sign update files and then damage one part at a time.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::updater::testing {

inline std::string base64(std::string_view bytes) {
  // sodium_base64_encoded_len counts the terminating zero, so 3 input bytes give a length of 5 and
  // the result is cut to 4 characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminator
  return out;
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct SignatureParts {
  std::string untrusted_line = "untrusted comment: signature from minisign secret key";
  std::string algorithm = "ED";
  std::string key_id;     // 8 bytes
  std::string signature;  // 64 bytes
  std::string trusted_line;
  std::string global_signature;  // 64 bytes

  // The signature line's and global line's base64, and the file's base64.
  std::string file_text() const {
    // The signature line encodes algorithm, key id and signature together: 2 + 8 + 64 = 74 bytes,
    // or 100 base64 characters. The global signature's 64 bytes give 88.
    return untrusted_line + "\n" + base64(algorithm + key_id + signature) + "\n" + trusted_line +
           "\n" + base64(global_signature) + "\n";
  }
  std::string text() const { return base64(file_text()); }
};

struct MinisignKeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
  std::string key_id;

  // sodium_init must succeed before any other libsodium call. The key id is random, not derived
  // from the key, so it differs between key pairs.
  MinisignKeyPair() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key.data(), secret_key.data());
    key_id.resize(8);
    randombytes_buf(key_id.data(), key_id.size());
  }

  std::string public_key_text() const {
    std::string key_line =
        base64("Ed" + key_id + std::string(public_key.begin(), public_key.end()));
    return base64("untrusted comment: minisign public key\n" + key_line + "\n");
  }

  std::string sign_raw(std::string_view message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_key.data());
    return signature;
  }

  SignatureParts sign(std::string_view file, bool prehashed = true,
                      std::string trusted_comment = "timestamp:1767225600\tfile:update.exe") const {
    SignatureParts parts;
    parts.algorithm = prehashed ? "ED" : "Ed";
    parts.key_id = key_id;
    // Prehashed signing signs a 64-byte BLAKE2b digest of the file and is tagged ED; otherwise the
    // file itself is signed and tagged Ed.
    if (prehashed) {
      std::string digest(crypto_generichash_BYTES_MAX, '\0');
      crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                         reinterpret_cast<const unsigned char*>(file.data()), file.size(), nullptr,
                         0);
      parts.signature = sign_raw(digest);
    } else {
      parts.signature = sign_raw(file);
    }
    parts.trusted_line = "trusted comment: " + trusted_comment;
    // The global signature covers the signature bytes followed by the trusted comment without its
    // "trusted comment: " prefix. Editing trusted_line afterwards breaks it while the file
    // signature still holds, and the key id appears in neither signed message.
    parts.global_signature = sign_raw(parts.signature + trusted_comment);
    return parts;
  }
};

}  // namespace veldrin::updater::testing
