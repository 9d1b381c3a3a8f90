#pragma once
// Streaming HTTPS GET over HTTP/1.1. One call fetches one address on the calling thread and
// hands the body over in chunks as it arrives; callers map the outcome to their own sentences.
//
// The request carries Host and "Accept: */*" plus the caller's extra headers; no user agent.
// Proxies come from the environment (see choose_proxy). Any thread; calls share nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "platform/environment.h"

namespace veldrin::platform {

// Which certificate authorities the server's chain must lead to.
struct HttpsTrust {
  enum class Kind {
    kBuiltInRoots,  // the root set compiled into the program; the system's store is not read
    kSystemStore,   // the operating system's trust store, and those in `pem` when it is set
    kPem,           // only the authorities in `pem` (tests inject their own CA this way)
  };
  Kind kind = Kind::kBuiltInRoots;
  std::string pem;
};

struct HttpsHeader {
  std::string name;
  std::string value;
};

// Enough for any real chain of moves; a server that keeps redirecting is refused.
inline constexpr long kMaxHttpsRedirects = 10;

struct HttpsRequest {
  std::string url;
  std::vector<HttpsHeader> extra_headers;
  HttpsTrust trust;
  // Redirect answers are returned unchanged unless this is set; then only https targets are
  // followed, at most kMaxHttpsRedirects of them: the next redirect ends the transfer with
  // kNotStarted.
  bool follow_https_redirects = false;
  // The transfer fails with kTooSlow when fewer than low_speed_bytes per second arrive for
  // low_speed_time. Off when low_speed_time is zero.
  std::chrono::seconds low_speed_time{0};
  std::uint32_t low_speed_bytes = 0;
  // The transfer fails with kTooLarge when the body would pass this many bytes.
  std::optional<std::uint64_t> max_body_bytes;
  // The full size of a chunk (at least 1), when not kHttpsChunkBytes: a caller that passes
  // each chunk straight on to a file asks for one that stays in the cache until it is written.
  std::optional<std::size_t> chunk_bytes;
  // Where proxy variables are read; empty reads the process environment.
  std::function<std::optional<std::string>(std::string_view name)> environment;
};

// The final response head (after any followed redirects).
struct HttpsHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
  std::vector<HttpsHeader> headers;  // as received, in order
};

// Chunking: a chunk is handed over when 4 MiB (or the request's chunk_bytes, or the callbacks'
// chunk_buffer) are filled or 100 ms have passed since the chunk's first byte, whichever comes
// first, so a slow body still reaches the caller steadily.
inline constexpr std::size_t kHttpsChunkBytes = 4u << 20;
inline constexpr std::chrono::milliseconds kHttpsChunkAge{100};

struct HttpsCallbacks {
  // Once, when the head has arrived and before any chunk. False stops the transfer (kStopped).
  std::function<bool(const HttpsHead&)> on_head;
  // Each chunk in order. It may block (the connection is then not read). False stops.
  std::function<bool(std::span<const std::uint8_t>)> on_chunk;
  // When set, where each chunk is gathered instead of the client's own buffer, for a caller
  // that passes chunks on without copying them: asked before a chunk's first byte, the span
  // sets that chunk's full size (in place of the request's chunk_bytes) and on_chunk is then
  // handed its filled start. It may block. An empty span stops the transfer (kStopped).
  std::function<std::span<std::uint8_t>()> chunk_buffer;
  // Polled while the transfer waits for the network (at least every 50 ms). False ends the
  // transfer with kCancelled, so a stalled server cannot hold the caller.
  std::function<bool()> keep_going;
};

enum class HttpsEnd {
  kComplete,     // the whole body was handed over
  kUnavailable,  // the client could not be set up (no request was sent)
  kNotStarted,   // bad address, proxy, connection, TLS or no head
  kInterrupted,  // the head arrived, then the body failed
  kStopped,      // a callback answered false
  kCancelled,    // keep_going answered false
  kTooSlow,      // below the low-speed limit
  kTooLarge,     // over max_body_bytes
};

struct HttpsOutcome {
  HttpsEnd end = HttpsEnd::kNotStarted;
  std::optional<HttpsHead> head;  // set once the head was handed to on_head
};

HttpsOutcome https_get(const HttpsRequest& request, HttpsCallbacks& callbacks);

// Whether requests can be made at all: the library the client is built on (libcurl, opened at
// the first call of this or https_get, not at start) is there whole and set up. Fails with
// "The launcher's network library (libcurl.so.4) is not installed or is too old." or "The
// launcher's network library (libcurl.so.4) could not be started." (the build's soname in the
// brackets); https_get then answers kUnavailable. Each task that makes requests asks this
// before its first one and before any other work, so a missing library is told as what it is.
// Any thread.
Status https_client_ready();

// Tests only: the client's library is looked up by this file name from now on (each name is
// opened once and kept); empty puts the build's own back. A name no library has makes the
// client behave as on a system without it. Set it while no request runs.
void use_https_library_for_testing(std::string file_name);

// The proxy a request uses and the hosts that bypass it; empty texts mean none. Read as:
// for https, HTTPS_PROXY then https_proxy; for http, HTTP_PROXY then http_proxy, ignored while
// REQUEST_METHOD is set (a CGI request can set HTTP_PROXY from a header); then ALL_PROXY,
// all_proxy; NO_PROXY, no_proxy. Upper case first; an empty value counts as unset.
struct ProxyChoice {
  std::string proxy;
  std::string no_proxy;
};
ProxyChoice choose_proxy(std::string_view url, const EnvironmentReader& environment);

}  // namespace veldrin::platform
