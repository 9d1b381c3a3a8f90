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

Result<std::string> sha256_file(const std::filesystem::path& path) {
  std::optional<platform::FileDescriptor> file = platform::open_for_reading(path);
  if (!file) return fail(kArchiveUnreadable);
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return fail(kArchiveUnreadable);
  }
  std::vector<std::byte> buffer(kChunkBytes);
  for (;;) {
    std::optional<std::size_t> got = platform::read_some(file->get(), buffer);
    if (!got) return fail(kArchiveUnreadable);
    if (*got == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer.data(), *got) != 1) return fail(kArchiveUnreadable);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return fail(kArchiveUnreadable);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace veldrin::filesystem
