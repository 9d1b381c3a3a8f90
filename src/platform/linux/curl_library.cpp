#include "platform/linux/curl_library.h"

#include "platform/shared_library.h"

namespace veldrin::platform {

const CurlLibrary* curl_library() {
  return library_table<CurlLibrary>(
      VELDRIN_LIBCURL_SONAME, [](FunctionBinder& bind, CurlLibrary& table) {
        bind(table.global_init, "curl_global_init");
        bind(table.easy_init, "curl_easy_init");
        bind(table.easy_setopt, "curl_easy_setopt");
        bind(table.easy_getinfo, "curl_easy_getinfo");
        bind(table.easy_cleanup, "curl_easy_cleanup");
        bind(table.multi_init, "curl_multi_init");
        bind(table.multi_add_handle, "curl_multi_add_handle");
        bind(table.multi_perform, "curl_multi_perform");
        bind(table.multi_info_read, "curl_multi_info_read");
        bind(table.multi_poll, "curl_multi_poll");
        bind(table.multi_remove_handle, "curl_multi_remove_handle");
        bind(table.multi_cleanup, "curl_multi_cleanup");
        bind(table.slist_append, "curl_slist_append");
        bind(table.slist_free_all, "curl_slist_free_all");
        // Once, before any handle: the table is built once, under the static's own lock.
        if (bind.complete && table.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
          bind.complete = false;
      });
}

const TlsStoreLibrary* tls_store_library() {
  return library_table<TlsStoreLibrary>(
      VELDRIN_LIBSSL_SONAME, [](FunctionBinder& bind, TlsStoreLibrary& table) {
        bind(table.bio_new_mem_buf, "BIO_new_mem_buf");
        bind(table.bio_free, "BIO_free");
        bind(table.pem_x509_info_read_bio, "PEM_X509_INFO_read_bio");
        bind(table.ssl_ctx_get_cert_store, "SSL_CTX_get_cert_store");
        bind(table.x509_store_add_cert, "X509_STORE_add_cert");
        bind(table.x509_info_free, "X509_INFO_free");
        bind(table.sk_num, "OPENSSL_sk_num");
        bind(table.sk_value, "OPENSSL_sk_value");
        bind(table.sk_free, "OPENSSL_sk_free");
      });
}

}  // namespace veldrin::platform
