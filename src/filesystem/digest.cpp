/*
 * Hashes data with OpenSSL's EVP SHA-256, keeping the context inside Sha256's private State.
 * sha256_file feeds each chunk it reads into a Sha256, and a failure to open, read or finish
 * becomes kArchiveUnreadable.
 */
#include "filesystem/digest.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "platform/file.h"

namespace veldrin::filesystem {

namespace {

constexpr std::size_t kChunkBytes = 65536;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// ok starts false when the context could not be made or set to SHA-256, and once it is false no
// later call touches the context.
struct Sha256::State {
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context{EVP_MD_CTX_new()};
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (state_->ok && EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1) {
    state_->ok = false;
  }
}

std::optional<std::string> Sha256::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  bool finished = state_->ok && EVP_DigestFinal_ex(state_->context.get(), digest, &length) == 1;
  // Cleared whether or not finalising worked, so a second finish returns nothing.
  state_->ok = false;
  if (!finished) return std::nullopt;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Each digest byte gives two digits, high nibble first: 0xA7 becomes "a7", and SHA-256's 32
  // bytes give 64 digits.
  for (unsigned int i = 0; i < length; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

Result<std::string> sha256_file(const std::filesystem::path& path) {
  std::optional<platform::FileDescriptor> file = platform::open_for_reading(path);
  if (!file) return fail(kArchiveUnreadable);
  Sha256 digest;
  std::vector<std::uint8_t> buffer(kChunkBytes);
  for (;;) {
    std::optional<std::size_t> got =
        platform::read_some(file->get(), std::as_writable_bytes(std::span(buffer)));
    if (!got) return fail(kArchiveUnreadable);
    // A read of zero bytes marks the end of the file.
    if (*got == 0) break;
    digest.update(std::span(buffer).first(*got));
  }
  std::optional<std::string> text = digest.finish();
  if (!text) return fail(kArchiveUnreadable);
  return *text;
}

}  // namespace veldrin::filesystem
