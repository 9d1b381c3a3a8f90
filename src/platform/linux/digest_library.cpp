/*
 * Gives the libcrypto SHA-256 digest table: library_table is handed the build's libcrypto soname
 * and a lambda binding each member to its OpenSSL EVP name.
 */
#include "platform/digest_library.h"

#include "platform/shared_library.h"

namespace veldrin::platform {

const DigestLibrary* digest_library() {
  return library_table<DigestLibrary>(VELDRIN_LIBCRYPTO_SONAME,
                                      [](FunctionBinder& bind, DigestLibrary& table) {
                                        bind(table.context_new, "EVP_MD_CTX_new");
                                        bind(table.context_free, "EVP_MD_CTX_free");
                                        // EVP_sha256 returns the digest's description, which is
                                        // what EVP_DigestInit_ex takes, not a digest value.
                                        bind(table.sha256, "EVP_sha256");
                                        bind(table.init, "EVP_DigestInit_ex");
                                        bind(table.update, "EVP_DigestUpdate");
                                        bind(table.final, "EVP_DigestFinal_ex");
                                      });
}

}  // namespace veldrin::platform
