#pragma once
// libcurl, the one library the launcher opens at its first use rather than at start, private
// to the HTTPS client. It and the twelve libraries it pulls in (TLS, directory, SSH, RTMP)
// were measured as 95-99 % of the 1.7 MiB resident and 0.4 MiB anonymous memory that opening
// the download, archive, digest and signature libraries late saved at idle; the other four
// are linked.
//
// Each function is named once, in VELDRIN_CURL_FUNCTIONS below: that list makes the table's
// members, each typed from the library's own declaration, and their lookups by those names.

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "common/result.h"

namespace veldrin::platform {

// SSL_CTX_get_cert_store is libssl's, looked up through libcurl, whose connections that
// library makes: the store it hands to a request's own authorities is then the one curl uses.
#define VELDRIN_CURL_FUNCTIONS(X) \
  X(curl_global_init)             \
  X(curl_easy_init)               \
  X(curl_easy_setopt)             \
  X(curl_easy_getinfo)            \
  X(curl_easy_cleanup)            \
  X(curl_multi_init)              \
  X(curl_multi_add_handle)        \
  X(curl_multi_perform)           \
  X(curl_multi_info_read)         \
  X(curl_multi_poll)              \
  X(curl_multi_remove_handle)     \
  X(curl_multi_cleanup)           \
  X(curl_slist_append)            \
  X(curl_slist_free_all)          \
  X(SSL_CTX_get_cert_store)

struct CurlFunctions {
#define VELDRIN_CURL_MEMBER(name) decltype(&::name) name = nullptr;
  VELDRIN_CURL_FUNCTIONS(VELDRIN_CURL_MEMBER)
#undef VELDRIN_CURL_MEMBER
};

// The table, opened, looked up and set up (curl_global_init) at the first call and kept for
// the process's life, since its code may run on any thread. Fails with the sentences of
// https_client_ready (https_client.h). Any thread.
Result<const CurlFunctions*> curl_functions();

}  // namespace veldrin::platform
