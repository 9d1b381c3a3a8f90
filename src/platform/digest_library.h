#pragma once
// libcrypto's digest functions, opened at the first digest (see shared_library.h).

#include <openssl/evp.h>

namespace veldrin::platform {

struct DigestLibrary {
  decltype(&::EVP_MD_CTX_new) context_new = nullptr;
  decltype(&::EVP_MD_CTX_free) context_free = nullptr;
  decltype(&::EVP_sha256) sha256 = nullptr;
  decltype(&::EVP_DigestInit_ex) init = nullptr;
  decltype(&::EVP_DigestUpdate) update = nullptr;
  decltype(&::EVP_DigestFinal_ex) final = nullptr;
};

// The table, or null when the library cannot be opened or lacks one of them.
const DigestLibrary* digest_library();

}  // namespace veldrin::platform
