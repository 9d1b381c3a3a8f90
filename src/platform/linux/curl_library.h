#pragma once
// libcurl's functions, and the few of OpenSSL's that add a request's own authorities to a
// connection's store, opened at the first request (see platform/shared_library.h).

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace veldrin::platform {

struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// The library curl itself connects through, so the store it hands over is OpenSSL's.
struct TlsStoreLibrary {
  decltype(&::BIO_new_mem_buf) bio_new_mem_buf = nullptr;
  decltype(&::BIO_free) bio_free = nullptr;
  decltype(&::PEM_X509_INFO_read_bio) pem_x509_info_read_bio = nullptr;
  decltype(&::SSL_CTX_get_cert_store) ssl_ctx_get_cert_store = nullptr;
  decltype(&::X509_STORE_add_cert) x509_store_add_cert = nullptr;
  decltype(&::X509_INFO_free) x509_info_free = nullptr;
  decltype(&::OPENSSL_sk_num) sk_num = nullptr;
  decltype(&::OPENSSL_sk_value) sk_value = nullptr;
  decltype(&::OPENSSL_sk_free) sk_free = nullptr;
};

// Each table, or null when its library cannot be opened or lacks one of them. curl's global
// set-up has run once the first table is handed out.
const CurlLibrary* curl_library();
const TlsStoreLibrary* tls_store_library();

}  // namespace veldrin::platform
