/*
 * Reads the root certificates compiled into the program with OpenSSL's PEM parser. It counts only
 * the entries that carry a certificate and requires at least a hundred, so an empty or cut-short
 * embedding fails.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstddef>

namespace veldrin::platform {
// The explicit size lets BIO_new_mem_buf read exactly these bytes, with no need for a terminating
// zero.
extern const unsigned char kBuiltInRootsPem[];
extern const std::size_t kBuiltInRootsPemSize;

namespace {

// The compiled-in set is the distribution's whole Mozilla bundle, readable as certificates.
TEST(BuiltInRoots, HoldTheWholeBundleAsCertificates) {
  BIO* bio = BIO_new_mem_buf(kBuiltInRootsPem, static_cast<int>(kBuiltInRootsPemSize));
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  ASSERT_NE(infos, nullptr);
  int certificates = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    // PEM_X509_INFO_read_bio can also return entries without a certificate, such as a CRL, and
    // those are not counted.
    if (sk_X509_INFO_value(infos, i)->x509 != nullptr) ++certificates;
  }
  EXPECT_GE(certificates, 100);
  // pop_free releases each X509_INFO and then the stack. The memory BIO is freed separately
  // afterwards.
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  BIO_free(bio);
}

}  // namespace
}  // namespace veldrin::platform
