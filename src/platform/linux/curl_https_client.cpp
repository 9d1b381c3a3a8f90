// https_get over libcurl's multi interface: our own loop waits on the socket in short steps,
// so the chunk age and keep_going are looked at even while no data arrives.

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

// https_get has found the library before anything else here runs.
const CurlLibrary& curl() { return *curl_library(); }

struct EasyDeleter {
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

// One transfer's state, shared with curl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  HttpsCallbacks* callbacks = nullptr;
  const HttpsRequest* request = nullptr;

  std::vector<HttpsHeader> headers;  // of the response being received
  bool head_complete = false;        // a final (non-1xx) head has ended
  std::optional<HttpsHead> delivered_head;

  std::vector<std::uint8_t> buffer;
  std::size_t chunk_bytes = kHttpsChunkBytes;
  Clock::time_point first_byte{};
  std::uint64_t body_bytes = 0;

  std::optional<HttpsEnd> own_end;  // why a callback of ours aborted the transfer

  // Hands the head over once. False when the caller stopped.
  bool deliver_head() {
    if (delivered_head) return true;
    HttpsHead head;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    curl_off_t length = -1;
    if (curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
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

  bool flush_chunk() {
    if (buffer.empty()) return true;
    bool go_on = !callbacks->on_chunk || callbacks->on_chunk(buffer);
    buffer.clear();
    if (!go_on) own_end = HttpsEnd::kStopped;
    return go_on;
  }

  bool chunk_is_due() const {
    return !buffer.empty() && Clock::now() - first_byte >= kHttpsChunkAge;
  }
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {  // a new response (1xx, a followed redirect, the final)
    transfer.headers.clear();
    transfer.head_complete = false;
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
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
    if (transfer.buffer.empty()) transfer.first_byte = Clock::now();
    std::size_t room = transfer.chunk_bytes - transfer.buffer.size();
    std::size_t piece = std::min(room, length - taken);
    transfer.buffer.insert(transfer.buffer.end(), bytes + taken, bytes + taken + piece);
    taken += piece;
    if (transfer.buffer.size() >= transfer.chunk_bytes && !transfer.flush_chunk()) {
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
  const TlsStoreLibrary& tls = *tls_store_library();  // found before the option was set
  const std::string& pem = *static_cast<const std::string*>(user);
  std::unique_ptr<BIO, decltype(tls.bio_free)> bio(
      tls.bio_new_mem_buf(pem.data(), static_cast<int>(pem.size())), tls.bio_free);
  if (!bio) return CURLE_OUT_OF_MEMORY;
  auto* infos = reinterpret_cast<OPENSSL_STACK*>(
      tls.pem_x509_info_read_bio(bio.get(), nullptr, nullptr, nullptr));
  if (infos == nullptr) return CURLE_SSL_CACERT_BADFILE;
  X509_STORE* store = tls.ssl_ctx_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
  int added = 0;
  const int count = tls.sk_num(infos);
  for (int i = 0; i < count; ++i) {
    auto* info = static_cast<X509_INFO*>(tls.sk_value(infos, i));
    if (info->x509 != nullptr && tls.x509_store_add_cert(store, info->x509) == 1) ++added;
    tls.x509_info_free(info);
  }
  tls.sk_free(infos);
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Sets every option of the request. False when curl refuses one (the client is unusable).
bool configure(CURL* easy, const HttpsRequest& request, curl_slist* headers, Transfer& transfer,
               const ProxyChoice& proxy) {
  bool ok = true;
  auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl().easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
  set(curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl().easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  set(curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr));
  set(curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
  set(curl().easy_setopt(easy, CURLOPT_PROXY, proxy.proxy.c_str()));
  set(curl().easy_setopt(easy, CURLOPT_NOPROXY, proxy.no_proxy.c_str()));
  set(curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  if (request.follow_https_redirects) {
    set(curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    // This curl follows a redirect loop forever unless told otherwise.
    set(curl().easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxHttpsRedirects));
  } else {
    set(curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
  }
  switch (request.trust.kind) {
    case HttpsTrust::Kind::kSystemStore:  // the distribution's defaults
      if (!request.trust.pem.empty()) {
        set(curl().easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, add_own_authorities));
        set(curl().easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &request.trust.pem));
      }
      break;
    case HttpsTrust::Kind::kBuiltInRoots:
    case HttpsTrust::Kind::kPem: {
      // Without clearing both, Debian's curl still reads its own bundle and folder.
      set(curl().easy_setopt(easy, CURLOPT_CAINFO, nullptr));
      set(curl().easy_setopt(easy, CURLOPT_CAPATH, nullptr));
      curl_blob blob{};
      if (request.trust.kind == HttpsTrust::Kind::kBuiltInRoots) {
        blob.data = const_cast<unsigned char*>(kBuiltInRootsPem);
        blob.len = kBuiltInRootsPemSize;
      } else {
        blob.data = const_cast<char*>(request.trust.pem.data());
        blob.len = request.trust.pem.size();
      }
      blob.flags = CURL_BLOB_COPY;
      set(curl().easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob));
      break;
    }
  }
  set(curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  if (request.low_speed_time.count() > 0) {
    set(curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                           static_cast<long>(request.low_speed_bytes)));
    set(curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                           static_cast<long>(request.low_speed_time.count())));
  }
  if (request.max_body_bytes && *request.max_body_bytes <= INT64_MAX) {
    set(curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                           static_cast<curl_off_t>(*request.max_body_bytes)));
  }
  // Fewer, larger reads than curl's 16 KiB default: a fast download measured faster so.
  set(curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024));
  set(curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line));
  set(curl().easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
  set(curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_data));
  set(curl().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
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
  const bool own_authorities =
      request.trust.kind == HttpsTrust::Kind::kSystemStore && !request.trust.pem.empty();
  if (curl_library() == nullptr || (own_authorities && tls_store_library() == nullptr)) {
    return {HttpsEnd::kUnavailable, std::nullopt};
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl().easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl().multi_init());
  if (!easy || !multi) return {HttpsEnd::kUnavailable, std::nullopt};

  // Curl sends Host and "Accept: */*" itself; extra headers go after them.
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const HttpsHeader& header : request.extra_headers) {
    std::string line = header.name + ": " + header.value;
    curl_slist* grown = curl().slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return {HttpsEnd::kUnavailable, std::nullopt};
    (void)headers.release();
    headers.reset(grown);
  }

  Transfer transfer;
  transfer.easy = easy.get();
  transfer.callbacks = &callbacks;
  transfer.request = &request;
  transfer.chunk_bytes = std::max<std::size_t>(1, request.chunk_bytes.value_or(kHttpsChunkBytes));
  transfer.buffer.reserve(transfer.chunk_bytes);
  ProxyChoice proxy = choose_proxy(request.url, [&](std::string_view name) {
    return read_environment(request.environment, name);
  });
  if (!configure(easy.get(), request, headers.get(), transfer, proxy)) {
    return {HttpsEnd::kUnavailable, std::nullopt};
  }
  if (curl().multi_add_handle(multi.get(), easy.get()) != CURLM_OK) {
    return {HttpsEnd::kUnavailable, std::nullopt};
  }

  std::optional<CURLcode> result;
  int running = 1;
  while (!result) {
    if (curl().multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl().multi_info_read(multi.get(), &queued)) {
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
    if (!transfer.buffer.empty()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          kHttpsChunkAge - (Clock::now() - transfer.first_byte));
      wait_ms = static_cast<int>(std::clamp<long long>(left.count() + 1, 1, kPollStepMs));
    }
    curl().multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
  }
  curl().multi_remove_handle(multi.get(), easy.get());

  if (result && *result == CURLE_OK && !transfer.own_end) {
    // Bytes buffered when the body ended are handed over, then the end.
    if (transfer.deliver_head() && transfer.flush_chunk()) outcome.end = HttpsEnd::kComplete;
  } else if (!transfer.own_end) {
    // What arrived before a failure is still handed over; the failure follows. A redirect
    // that failed to be followed is no answer of its own.
    long status = 0;
    curl().easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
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
