// https_get over libcurl's multi interface: our own loop waits on the socket in short steps,
// so the chunk age and keep_going are looked at even while no data arrives.

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/https_client.h"
#include "platform/linux/curl_library.h"

namespace veldrin::platform {

// The built-in root authorities, generated at build time from the distribution's bundle.
extern const unsigned char kBuiltInRootsPem[];
extern const std::size_t kBuiltInRootsPemSize;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollStepMs = 20;

// Each handle is freed through the table it was made with.
struct EasyDeleter {
  const CurlFunctions* curl;
  void operator()(CURL* easy) const { curl->curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  const CurlFunctions* curl;
  void operator()(CURLM* multi) const { curl->curl_multi_cleanup(multi); }
};
struct ListDeleter {
  const CurlFunctions* curl;
  void operator()(curl_slist* list) const { curl->curl_slist_free_all(list); }
};

// One transfer's state, shared with curl's callbacks.
struct Transfer {
  explicit Transfer(const CurlFunctions& functions) : curl(functions) {}

  const CurlFunctions& curl;
  CURL* easy = nullptr;
  HttpsCallbacks* callbacks = nullptr;
  const HttpsRequest* request = nullptr;

  std::vector<HttpsHeader> headers;  // of the response being received
  bool head_complete = false;        // a final (non-1xx) head has ended
  std::optional<HttpsHead> delivered_head;

  // Of the request's chunk size unless the caller lends one; left uninitialised, so a short
  // body touches only what it fills.
  std::unique_ptr<std::uint8_t[]> own_buffer;
  std::size_t own_size = 0;
  std::span<std::uint8_t> chunk;  // where the chunk being gathered goes; empty before it
  std::size_t filled = 0;         // of chunk
  Clock::time_point first_byte{};
  std::uint64_t body_bytes = 0;

  std::optional<HttpsEnd> own_end;  // why a callback of ours aborted the transfer

  // Hands the head over once. False when the caller stopped.
  bool deliver_head() {
    if (delivered_head) return true;
    HttpsHead head;
    curl.curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    curl_off_t length = -1;
    if (curl.curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      head.content_length = static_cast<std::uint64_t>(length);
    }
    head.headers = headers;
    delivered_head = std::move(head);
    if (callbacks->on_head && !callbacks->on_head(*delivered_head)) {
      own_end = HttpsEnd::kStopped;
      return false;
    }
    return true;
  }

  // Where the next chunk goes, taken before its first byte. False when the caller stopped.
  bool begin_chunk() {
    chunk =
        callbacks->chunk_buffer ? callbacks->chunk_buffer() : std::span(own_buffer.get(), own_size);
    if (chunk.empty()) {
      own_end = HttpsEnd::kStopped;
      return false;
    }
    first_byte = Clock::now();
    return true;
  }

  bool flush_chunk() {
    if (filled == 0) return true;
    bool go_on = !callbacks->on_chunk || callbacks->on_chunk(chunk.first(filled));
    // A lent buffer is the caller's again; the next chunk asks for one anew.
    chunk = {};
    filled = 0;
    if (!go_on) own_end = HttpsEnd::kStopped;
    return go_on;
  }

  bool chunk_is_due() const { return filled > 0 && Clock::now() - first_byte >= kHttpsChunkAge; }
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {  // a new response (1xx, a followed redirect, the final)
    transfer.headers.clear();
    transfer.head_complete = false;
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    transfer.curl.curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    transfer.head_complete = status >= 200;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
      value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t')) {
      value.remove_suffix(1);
    }
    transfer.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
  }
  return size * count;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!transfer.deliver_head()) return CURL_WRITEFUNC_ERROR;
  const auto& limit = transfer.request->max_body_bytes;
  if (limit && length > *limit - std::min(*limit, transfer.body_bytes)) {
    transfer.own_end = HttpsEnd::kTooLarge;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.body_bytes += length;
  auto bytes = reinterpret_cast<const std::uint8_t*>(data);
  std::size_t taken = 0;
  while (taken < length) {
    if (transfer.chunk.empty() && !transfer.begin_chunk()) return CURL_WRITEFUNC_ERROR;
    std::size_t piece = std::min(transfer.chunk.size() - transfer.filled, length - taken);
    std::memcpy(transfer.chunk.data() + transfer.filled, bytes + taken, piece);
    transfer.filled += piece;
    taken += piece;
    if (transfer.filled == transfer.chunk.size() && !transfer.flush_chunk()) {
      return CURL_WRITEFUNC_ERROR;
    }
  }
  if (transfer.chunk_is_due() && !transfer.flush_chunk()) return CURL_WRITEFUNC_ERROR;
  return length;
}

// With the system store, the request's own authorities go into the context's store, which
// curl then fills from the system's files as well (Debian 12's curl does so after this
// callback), so both are trusted. A PEM without a certificate fails.
CURLcode add_own_authorities(CURL*, void* ssl_context, void* user) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  const std::string& pem = transfer.request->trust.pem;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return CURLE_OUT_OF_MEMORY;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
  if (infos == nullptr) return CURLE_SSL_CACERT_BADFILE;
  X509_STORE* store = transfer.curl.SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
  int added = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    X509* certificate = sk_X509_INFO_value(infos, i)->x509;
    if (certificate != nullptr && X509_STORE_add_cert(store, certificate) == 1) ++added;
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Sets every option of the request. False when curl refuses one (the client is unusable).
bool configure(const HttpsRequest& request, curl_slist* headers, Transfer& transfer,
               const ProxyChoice& proxy) {
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && transfer.curl.curl_easy_setopt(transfer.easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ACCEPT_ENCODING, nullptr);
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_PROXY, proxy.proxy.c_str());
  set(CURLOPT_NOPROXY, proxy.no_proxy.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (request.follow_https_redirects) {
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // This curl follows a redirect loop forever unless told otherwise.
    set(CURLOPT_MAXREDIRS, kMaxHttpsRedirects);
  } else {
    set(CURLOPT_FOLLOWLOCATION, 0L);
  }
  switch (request.trust.kind) {
    case HttpsTrust::Kind::kSystemStore:  // the distribution's defaults
      if (!request.trust.pem.empty()) {
        set(CURLOPT_SSL_CTX_FUNCTION, add_own_authorities);
        set(CURLOPT_SSL_CTX_DATA, &transfer);
      }
      break;
    case HttpsTrust::Kind::kBuiltInRoots:
    case HttpsTrust::Kind::kPem: {
      // Without clearing both, Debian's curl still reads its own bundle and folder.
      set(CURLOPT_CAINFO, nullptr);
      set(CURLOPT_CAPATH, nullptr);
      curl_blob blob{};
      if (request.trust.kind == HttpsTrust::Kind::kBuiltInRoots) {
        blob.data = const_cast<unsigned char*>(kBuiltInRootsPem);
        blob.len = kBuiltInRootsPemSize;
      } else {
        blob.data = const_cast<char*>(request.trust.pem.data());
        blob.len = request.trust.pem.size();
      }
      blob.flags = CURL_BLOB_COPY;
      set(CURLOPT_CAINFO_BLOB, &blob);
      break;
    }
  }
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.low_speed_time.count() > 0) {
    set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.low_speed_bytes));
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed_time.count()));
  }
  if (request.max_body_bytes && *request.max_body_bytes <= INT64_MAX) {
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request.max_body_bytes));
  }
  // Fewer, larger reads than curl's 16 KiB default: a fast download measured faster so.
  set(CURLOPT_BUFFERSIZE, 512L * 1024);
  set(CURLOPT_HEADERFUNCTION, on_header_line);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, on_body_data);
  set(CURLOPT_WRITEDATA, &transfer);
  return ok;
}

HttpsEnd end_of_failed_transfer(CURLcode code, const Transfer& transfer) {
  if (transfer.own_end) return *transfer.own_end;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpsEnd::kTooSlow;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpsEnd::kTooLarge;
    default:
      return transfer.delivered_head ? HttpsEnd::kInterrupted : HttpsEnd::kNotStarted;
  }
}

}  // namespace

ProxyChoice choose_proxy(std::string_view url, const EnvironmentReader& environment) {
  auto first_set = [&](std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
      std::optional<std::string> value = environment(name);
      if (value && !value->empty()) return *value;
    }
    return std::string();
  };
  ProxyChoice choice;
  if (url.starts_with("https://")) {
    choice.proxy = first_set({"HTTPS_PROXY", "https_proxy"});
  } else if (url.starts_with("http://") && !environment("REQUEST_METHOD")) {
    choice.proxy = first_set({"HTTP_PROXY", "http_proxy"});
  }
  if (choice.proxy.empty()) choice.proxy = first_set({"ALL_PROXY", "all_proxy"});
  choice.no_proxy = first_set({"NO_PROXY", "no_proxy"});
  return choice;
}

HttpsOutcome https_get(const HttpsRequest& request, HttpsCallbacks& callbacks) {
  HttpsOutcome outcome;
  Result<const CurlFunctions*> functions = curl_functions();
  if (!functions) return {HttpsEnd::kUnavailable, std::nullopt};
  const CurlFunctions& curl = **functions;
  std::unique_ptr<CURL, EasyDeleter> easy(curl.curl_easy_init(), {&curl});
  std::unique_ptr<CURLM, MultiDeleter> multi(curl.curl_multi_init(), {&curl});
  if (!easy || !multi) return {HttpsEnd::kUnavailable, std::nullopt};

  // Curl sends Host and "Accept: */*" itself; extra headers go after them.
  std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, {&curl});
  for (const HttpsHeader& header : request.extra_headers) {
    std::string line = header.name + ": " + header.value;
    curl_slist* grown = curl.curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return {HttpsEnd::kUnavailable, std::nullopt};
    (void)headers.release();
    headers.reset(grown);
  }

  Transfer transfer(curl);
  transfer.easy = easy.get();
  transfer.callbacks = &callbacks;
  transfer.request = &request;
  if (!callbacks.chunk_buffer) {
    transfer.own_size = std::max<std::size_t>(1, request.chunk_bytes.value_or(kHttpsChunkBytes));
    transfer.own_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(transfer.own_size);
  }
  ProxyChoice proxy = choose_proxy(request.url, [&](std::string_view name) {
    return read_environment(request.environment, name);
  });
  if (!configure(request, headers.get(), transfer, proxy)) {
    return {HttpsEnd::kUnavailable, std::nullopt};
  }
  if (curl.curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) {
    return {HttpsEnd::kUnavailable, std::nullopt};
  }

  std::optional<CURLcode> result;
  int running = 1;
  while (!result) {
    if (curl.curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl.curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    if (result) break;
    // With redirects followed a complete head may be a redirect still to come; then the head
    // is handed over with the first body byte or at the end.
    if (transfer.head_complete && !request.follow_https_redirects && !transfer.deliver_head()) {
      break;
    }
    if (transfer.chunk_is_due() && !transfer.flush_chunk()) break;
    if (callbacks.keep_going && !callbacks.keep_going()) {
      transfer.own_end = HttpsEnd::kCancelled;
      break;
    }
    int wait_ms = kPollStepMs;
    if (transfer.filled > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          kHttpsChunkAge - (Clock::now() - transfer.first_byte));
      wait_ms = static_cast<int>(std::clamp<long long>(left.count() + 1, 1, kPollStepMs));
    }
    curl.curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
  }
  curl.curl_multi_remove_handle(multi.get(), easy.get());

  if (result && *result == CURLE_OK && !transfer.own_end) {
    // Bytes buffered when the body ended are handed over, then the end.
    if (transfer.deliver_head() && transfer.flush_chunk()) outcome.end = HttpsEnd::kComplete;
  } else if (!transfer.own_end) {
    // What arrived before a failure is still handed over; the failure follows. A redirect
    // that failed to be followed is no answer of its own.
    long status = 0;
    curl.curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    bool redirect_pending =
        request.follow_https_redirects && status / 100 == 3 &&
        std::any_of(transfer.headers.begin(), transfer.headers.end(), [](const HttpsHeader& h) {
          return strcasecmp(h.name.c_str(), "Location") == 0;
        });
    if (transfer.head_complete && !redirect_pending) transfer.deliver_head();
    if (transfer.delivered_head && !transfer.own_end) transfer.flush_chunk();
  }
  if (outcome.end != HttpsEnd::kComplete) {
    outcome.end = end_of_failed_transfer(result.value_or(CURLE_ABORTED_BY_CALLBACK), transfer);
  }
  outcome.head = transfer.delivered_head;
  return outcome;
}

}  // namespace veldrin::platform
