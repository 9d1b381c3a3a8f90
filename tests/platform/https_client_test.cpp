/*
 * Sends requests with https_get to a local TLS test server that has its own CA, and checks what
 * the server receives and how each transfer ends. The tests cover the request line and headers,
 * redirects, trust roots, a missing network library, chunk sizes and lent buffers, cancelling,
 * broken and oversized bodies, slow bodies, and tunnelling through a proxy. Shared helpers build a
 * request that trusts only the server's CA and sees no environment, and collect the chunks into a
 * Fetched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "platform/https_client.h"
#include "support/tls_server.h"

namespace veldrin::platform {
namespace {

using namespace std::chrono_literals;
using testing::drop_connection;
using testing::http_head;
using testing::pause_for;
using testing::send_bytes;
using testing::simple_response;
using testing::stall;

// Each chunk is copied out inside on_chunk, so a buffer the client reuses afterwards cannot change
// what was collected.
struct Fetched {
  HttpsOutcome outcome;
  std::vector<std::string> chunks;
};

HttpsRequest request_to(const testing::TlsServer& server, std::string_view path) {
  HttpsRequest request;
  request.url = server.url(path);
  request.trust = {HttpsTrust::Kind::kPem, server.ca_pem()};
  // Every variable lookup returns nothing, so proxy settings on the machine running the test
  // cannot send the request through a proxy.
  request.environment = [](std::string_view) { return std::nullopt; };
  return request;
}

Fetched fetch(const HttpsRequest& request, std::function<bool()> keep_going = {}) {
  Fetched fetched;
  HttpsCallbacks callbacks;
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    fetched.chunks.emplace_back(chunk.begin(), chunk.end());
    return true;
  };
  callbacks.keep_going = std::move(keep_going);
  fetched.outcome = https_get(request, callbacks);
  return fetched;
}

std::string joined(const std::vector<std::string>& chunks) {
  std::string all;
  for (const auto& chunk : chunks) all += chunk;
  return all;
}

// The response's extra header does not matter here. What is checked is that the request carries
// only Host and Accept and offers only http/1.1 in ALPN.
TEST(HttpsClient, SendsAPlainHttp11GetWithHostAndAcceptOnly) {
  testing::TlsServer server;
  server.respond(simple_response(200, "archive bytes", {{"X-Extra", "1"}}));
  Fetched fetched = fetch(request_to(server, "/builds/game.zip?v=1"));

  ASSERT_EQ(fetched.outcome.end, HttpsEnd::kComplete);
  ASSERT_TRUE(fetched.outcome.head);
  EXPECT_EQ(fetched.outcome.head->status, 200);
  // This is 13 because "archive bytes" is 13 bytes long.
  EXPECT_EQ(fetched.outcome.head->content_length, 13u);
  EXPECT_EQ(joined(fetched.chunks), "archive bytes");
  ASSERT_EQ(server.requests().size(), 1u);
  const testing::RecordedRequest request = server.requests()[0];
  EXPECT_EQ(request.request_line, "GET /builds/game.zip?v=1 HTTP/1.1");
  EXPECT_EQ(request.headers,
            (testing::HeaderList{{"Host", "127.0.0.1:" + std::to_string(server.port())},
                                 {"Accept", "*/*"}}));
  EXPECT_EQ(request.alpn_offered, "http/1.1");
}

// The caller's Accept takes the place of the default one instead of being sent beside it. The list
// holds Host, then a single Accept with the caller's value, then X-Client.
TEST(HttpsClient, AddsTheCallersHeadersAfterTheDefaults) {
  testing::TlsServer server;
  server.respond(simple_response(204, ""));
  HttpsRequest request = request_to(server, "/check");
  request.extra_headers = {{"Accept", "application/json"}, {"X-Client", "launcher"}};
  Fetched fetched = fetch(request);
  ASSERT_EQ(fetched.outcome.end, HttpsEnd::kComplete);
  EXPECT_EQ(fetched.outcome.head->status, 204);
  EXPECT_EQ(server.requests()[0].headers,
            (testing::HeaderList{{"Host", "127.0.0.1:" + std::to_string(server.port())},
                                 {"Accept", "application/json"},
                                 {"X-Client", "launcher"}}));
}

TEST(HttpsClient, ReturnsARedirectUnchangedUnlessAskedToFollowHttps) {
  testing::TlsServer server;
  std::string target = server.url("/final");
  // /final answers 200, /plain redirects to an http URL, and every other path redirects to the
  // https /final.
  server.set_handler([&](const testing::RecordedRequest& request) {
    if (request.request_line.starts_with("GET /final")) return simple_response(200, "final");
    if (request.request_line.starts_with("GET /plain")) {
      return simple_response(302, "", {{"Location", "http://127.0.0.1:1/insecure"}});
    }
    return simple_response(302, "moved", {{"Location", target}});
  });

  Fetched unchanged = fetch(request_to(server, "/start"));
  ASSERT_EQ(unchanged.outcome.end, HttpsEnd::kComplete);
  EXPECT_EQ(unchanged.outcome.head->status, 302);
  // Without follow_https_redirects the 302 comes back as the result, and only one request reaches
  // the server.
  EXPECT_EQ(server.requests().size(), 1u);

  HttpsRequest following = request_to(server, "/start");
  following.follow_https_redirects = true;
  Fetched followed = fetch(following);
  ASSERT_EQ(followed.outcome.end, HttpsEnd::kComplete);
  EXPECT_EQ(followed.outcome.head->status, 200);
  EXPECT_EQ(joined(followed.chunks), "final");

  HttpsRequest to_http = request_to(server, "/plain");
  to_http.follow_https_redirects = true;
  // A redirect to plain http is refused even when following is on, so the transfer ends before it
  // starts.
  EXPECT_EQ(fetch(to_http).outcome.end, HttpsEnd::kNotStarted);
}

TEST(HttpsClient, RefusesACertificateOutsideTheTrustedRoots) {
  testing::TlsServer server;
  server.respond(simple_response(200, "secret"));
  // Neither the built-in roots nor the system store holds the test CA, so both handshakes fail
  // before any request is sent.
  for (HttpsTrust::Kind kind : {HttpsTrust::Kind::kBuiltInRoots, HttpsTrust::Kind::kSystemStore}) {
    HttpsRequest request = request_to(server, "/game.zip");
    request.trust = {kind, ""};
    Fetched fetched = fetch(request);
    EXPECT_EQ(fetched.outcome.end, HttpsEnd::kNotStarted);
    EXPECT_FALSE(fetched.outcome.head);
    EXPECT_TRUE(fetched.chunks.empty());
  }
  EXPECT_TRUE(server.requests().empty());
  // The server notes a refused handshake just after the client has given up.
  for (int i = 0; i < 200 && server.failed_handshakes() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server.failed_handshakes(), 2);
}

// Extra authorities join the system store (the update client of the demo and test builds
// trusts their demo CA this way); a PEM without a certificate fails the request.
TEST(HttpsClient, TheSystemStoreTakesTheRequestsOwnAuthoritiesBesideIt) {
  testing::TlsServer server;
  server.respond(simple_response(200, "manifest"));
  HttpsRequest request = request_to(server, "/update.json");
  request.trust = {HttpsTrust::Kind::kSystemStore, server.ca_pem()};
  Fetched fetched = fetch(request);
  ASSERT_EQ(fetched.outcome.end, HttpsEnd::kComplete);
  EXPECT_EQ(joined(fetched.chunks), "manifest");

  // A PEM with no certificate in it ends the request as kNotStarted. The server's count stays at
  // the one earlier request, so nothing was sent.
  request.trust.pem = "not a certificate";
  EXPECT_EQ(fetch(request).outcome.end, HttpsEnd::kNotStarted);
  EXPECT_EQ(server.requests().size(), 1u);
}

// A library that is not there, or one that lacks the client's functions, is named in the
// sentence, and no request leaves; the build's own library serves again afterwards.
TEST(HttpsClient, AMissingOrIncompleteLibraryIsNamedAndNothingIsSent) {
  // The first file name does not exist, while libz.so.1 exists but lacks the client's functions.
  // Both give the same sentence, with the file name filled in.
  testing::TlsServer server;
  server.respond(simple_response(200, "manifest"));
  const std::pair<const char*, const char*> cases[] = {
      {"libveldrin-absent-network.so.0",
       "The launcher's network library (libveldrin-absent-network.so.0) is not installed or is "
       "too old."},
      {"libz.so.1", "The launcher's network library (libz.so.1) is not installed or is too old."},
  };
  for (const auto& [file_name, sentence] : cases) {
    use_https_library_for_testing(file_name);
    Status ready = https_client_ready();
    Fetched fetched = fetch(request_to(server, "/update.json"));
    // The build's own library is restored before the assertions, because a failed ASSERT returns
    // at once and would otherwise leave the substitute in place for the later checks and tests.
    use_https_library_for_testing("");
    ASSERT_FALSE(ready) << file_name;
    EXPECT_EQ(ready.error(), sentence);
    EXPECT_EQ(fetched.outcome.end, HttpsEnd::kUnavailable) << file_name;
    EXPECT_FALSE(fetched.outcome.head);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(https_client_ready());
  EXPECT_EQ(fetch(request_to(server, "/update.json")).outcome.end, HttpsEnd::kComplete);
}

TEST(HttpsClient, HandsOverFullChunksAndPartialOnesAfterTheirAge) {
  testing::TlsServer server;
  // The body is two and a half chunks of the default size. That is enough for at least two full
  // chunks followed by a shorter last one.
  const std::string big((kHttpsChunkBytes * 5) / 2, 'x');
  server.set_handler([&](const testing::RecordedRequest& request) -> testing::ScriptedResponse {
    if (request.request_line.starts_with("GET /big ")) return simple_response(200, big);
    // /slow declares 12 bytes, sends 10, pauses for 600 ms, then sends the last 2.
    return {http_head(200, {}, 12), {send_bytes("0123456789"), pause_for(600ms), send_bytes("yz")}};
  });

  // The default size, and one a caller asks for that no read of the connection lines up with.
  for (std::optional<std::size_t> asked :
       {std::optional<std::size_t>{}, std::optional<std::size_t>{100'003}}) {
    SCOPED_TRACE(asked.value_or(0));
    // SCOPED_TRACE shows 0 for the default size, and the default size is then used for the bounds
    // checked below.
    const std::size_t size = asked.value_or(kHttpsChunkBytes);
    HttpsRequest request = request_to(server, "/big");
    request.chunk_bytes = asked;
    Fetched large = fetch(request);
    ASSERT_EQ(large.outcome.end, HttpsEnd::kComplete);
    EXPECT_TRUE(joined(large.chunks) == big);
    // There must be at least as many chunks as whole chunk sizes fit in the body, and no chunk may
    // be larger than the size. With the default size, 2.5 chunks' worth of bytes needs at least 2
    // chunks.
    EXPECT_GE(large.chunks.size(), big.size() / size);
    for (const auto& chunk : large.chunks) EXPECT_LE(chunk.size(), size);
  }

  // A partial chunk goes out once it is old enough, not when the body ends.
  Fetched slow = fetch(request_to(server, "/slow"));
  ASSERT_EQ(slow.outcome.end, HttpsEnd::kComplete);
  // Two separate chunks mean the 10 bytes were handed over during the 600 ms pause instead of
  // being held back until "yz" arrived.
  EXPECT_EQ(slow.chunks, (std::vector<std::string>{"0123456789", "yz"}));
}

TEST(HttpsClient, GathersEachChunkInTheBufferTheCallerLends) {
  testing::TlsServer server;
  const std::string body(1'000'000, 'b');
  server.set_handler([&](const testing::RecordedRequest&) -> testing::ScriptedResponse {
    return simple_response(200, body);
  });
  // Three buffers lent in turn, of a size no read of the connection lines up with; each is
  // scribbled over once it is handed back, as a caller that reuses it at once would.
  constexpr std::size_t kLent = 100'003;
  // 1,000,000 bytes in buffers of 100,003 needs at least ten chunks: nine full ones (900,027
  // bytes) and a last one of 99,973.
  std::vector<std::vector<std::uint8_t>> buffers(3, std::vector<std::uint8_t>(kLent));
  std::size_t lent = 0;
  std::vector<std::string> chunks;
  bool each_in_its_buffer = true;
  HttpsCallbacks callbacks;
  // lent is raised before indexing, so the first buffer handed out is buffers[1], then buffers[2],
  // then buffers[0], and so on.
  callbacks.chunk_buffer = [&] { return std::span(buffers[++lent % buffers.size()]); };
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    // Each chunk must start at the start of the buffer lent most recently and must fit inside it.
    each_in_its_buffer =
        each_in_its_buffer && chunk.data() == buffers[lent % 3].data() && chunk.size() <= kLent;
    chunks.emplace_back(chunk.begin(), chunk.end());
    // The buffer is filled with 'x' before returning, so if the client later read from a buffer it
    // had already handed back, the joined body would no longer match.
    std::fill(buffers[lent % 3].begin(), buffers[lent % 3].end(), std::uint8_t{'x'});
    return true;
  };
  ASSERT_EQ(https_get(request_to(server, "/"), callbacks).end, HttpsEnd::kComplete);
  EXPECT_TRUE(each_in_its_buffer);
  EXPECT_EQ(lent, chunks.size());  // a buffer only for a chunk that then came
  EXPECT_TRUE(joined(chunks) == body);

  // No buffer to lend: the transfer stops before any chunk.
  chunks.clear();
  // An empty span stands for having no buffer to lend. The transfer ends as kStopped and no chunk
  // arrives.
  callbacks.chunk_buffer = [] { return std::span<std::uint8_t>(); };
  EXPECT_EQ(https_get(request_to(server, "/"), callbacks).end, HttpsEnd::kStopped);
  EXPECT_TRUE(chunks.empty());
}

TEST(HttpsClient, CancelIsSeenWhileTheServerStalls) {
  testing::TlsServer server;
  // The head declares 100 bytes, but only ten are ever sent before the server stalls.
  server.respond({http_head(200, {}, 100), {send_bytes("ten bytes."), stall()}});
  // The partial chunk can only be handed over by its age, and the stalled server never ends
  // the body: the cancel, asked for once the chunk is in, is what ends the transfer. The bound
  // (not a clock from the start, which a slow handshake on a busy machine would use up) keeps
  // a missing hand-over from holding the test.
  std::vector<std::string> chunks;
  const auto bound = std::chrono::steady_clock::now() + 10s;
  HttpsCallbacks callbacks;
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    chunks.emplace_back(chunk.begin(), chunk.end());
    return true;
  };
  // keep_going turns false as soon as a chunk has arrived, or at the 10 s bound.
  callbacks.keep_going = [&] { return chunks.empty() && std::chrono::steady_clock::now() < bound; };
  EXPECT_EQ(https_get(request_to(server, "/"), callbacks).end, HttpsEnd::kCancelled);
  EXPECT_EQ(joined(chunks), "ten bytes.");
}

// /drop breaks the connection partway through a declared body, /headless breaks it before any
// head, and /unsized sends a body with no declared length. Every other path gets a sized body of
// 3000 bytes.
TEST(HttpsClient, EndsOfABrokenOrRefusedTransfer) {
  testing::TlsServer server;
  server.set_handler([](const testing::RecordedRequest& request) -> testing::ScriptedResponse {
    if (request.request_line.starts_with("GET /drop ")) {
      return {http_head(200, {}, 1000), {send_bytes("partial"), drop_connection()}};
    }
    if (request.request_line.starts_with("GET /headless ")) return {"", {drop_connection()}};
    if (request.request_line.starts_with("GET /unsized ")) {
      return {http_head(200), {send_bytes(std::string(3000, 'u'))}};
    }
    return simple_response(200, std::string(3000, 's'));
  });

  Fetched dropped = fetch(request_to(server, "/drop"));
  EXPECT_EQ(dropped.outcome.end, HttpsEnd::kInterrupted);
  // The bytes that did arrive before the break are still handed over.
  EXPECT_EQ(joined(dropped.chunks), "partial");

  EXPECT_EQ(fetch(request_to(server, "/headless")).outcome.end, HttpsEnd::kNotStarted);

  for (const char* path : {"/sized", "/unsized"}) {
    HttpsRequest limited = request_to(server, path);
    // The body is exactly 3000 bytes, so a limit of 2999 is exceeded and 3000 is not. The /unsized
    // case shows the limit also holds when no length is declared.
    limited.max_body_bytes = 2999;
    EXPECT_EQ(fetch(limited).outcome.end, HttpsEnd::kTooLarge) << path;
    limited.max_body_bytes = 3000;
    EXPECT_EQ(fetch(limited).outcome.end, HttpsEnd::kComplete) << path;
  }

  HttpsRequest bad = request_to(server, "/");
  // A space in the host and a port that is not a number make the URL unusable, so nothing starts.
  bad.url = "https://exa mple.invalid:notaport/";
  EXPECT_EQ(fetch(bad).outcome.end, HttpsEnd::kNotStarted);
}

TEST(HttpsClient, StopsWhenTheCallerSaysSoAndWhenTheBodyIsTooSlow) {
  testing::TlsServer server;
  server.respond({http_head(200, {}, 100), {send_bytes("a"), stall()}});
  HttpsCallbacks refuse_head;
  int chunks = 0;
  // on_head accepts only status 500. The server answers 200, so the transfer stops before any
  // chunk is counted.
  refuse_head.on_head = [](const HttpsHead& head) { return head.status == 500; };
  refuse_head.on_chunk = [&](std::span<const std::uint8_t>) { return ++chunks, true; };
  HttpsOutcome stopped = https_get(request_to(server, "/"), refuse_head);
  EXPECT_EQ(stopped.end, HttpsEnd::kStopped);
  EXPECT_EQ(chunks, 0);

  HttpsRequest slow = request_to(server, "/");
  // After the single byte the server stalls, so fewer than 1000 bytes arrive in any 1 s window and
  // the transfer ends as kTooSlow.
  slow.low_speed_time = 1s;
  slow.low_speed_bytes = 1000;
  EXPECT_EQ(fetch(slow).outcome.end, HttpsEnd::kTooSlow);
}

TEST(HttpsClient, TunnelsThroughTheProxyFromTheEnvironment) {
  testing::TlsServer server;
  testing::ConnectProxy proxy;
  server.respond(simple_response(200, "via proxy"));
  // The proxy address reaches the client only through the request's environment function, never
  // through the real process environment.
  std::map<std::string, std::string> environment = {{"HTTPS_PROXY", proxy.url()}};
  HttpsRequest request = request_to(server, "/game.zip");
  request.environment = [&](std::string_view name) -> std::optional<std::string> {
    auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };

  Fetched proxied = fetch(request);
  ASSERT_EQ(proxied.outcome.end, HttpsEnd::kComplete);
  EXPECT_EQ(joined(proxied.chunks), "via proxy");
  // The proxy sees exactly one CONNECT, to the server's host and port. The GET itself travels
  // inside the tunnel to the server.
  EXPECT_EQ(
      proxy.request_lines(),
      std::vector<std::string>{"CONNECT 127.0.0.1:" + std::to_string(server.port()) + " HTTP/1.1"});
  EXPECT_EQ(server.requests().back().request_line, "GET /game.zip HTTP/1.1");

  // With the server's address in NO_PROXY the request goes direct, and the proxy's record stays at
  // the single earlier CONNECT.
  environment["NO_PROXY"] = "127.0.0.1";
  ASSERT_EQ(fetch(request).outcome.end, HttpsEnd::kComplete);
  EXPECT_EQ(proxy.request_lines().size(), 1u);
}

}  // namespace
}  // namespace veldrin::platform
