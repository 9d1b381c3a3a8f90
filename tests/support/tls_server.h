#pragma once
// An HTTPS server for tests, in-process on 127.0.0.1. Its CA and leaf certificate are made
// when the server is made (nothing secret is kept on disk). Each connection takes one request,
// which is recorded, and plays a scripted response: the head, then body pieces with delays,
// an abrupt drop or a stall that lasts until the client goes away or the server stops.
// Also a plain CONNECT proxy for the proxy path.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrin::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string request_line;  // e.g. "GET /file.zip HTTP/1.1"
  HeaderList headers;        // in the order sent
  std::string alpn_offered;  // the client's ALPN list, names joined by ","
};

struct ResponsePiece {
  enum class Kind { kData, kDelay, kDrop, kStall, kFile };
  Kind kind = Kind::kData;
  std::string data;  // kData: the bytes; kFile: the path whose bytes are sent
  std::chrono::milliseconds delay{0};
};

struct ScriptedResponse {
  std::string head;  // status line, headers and the blank line, sent as they stand
  std::vector<ResponsePiece> pieces;
};

// "HTTP/1.1 <status> <reason>", the headers, "Content-Length" when given, "Connection: close".
std::string http_head(int status, const HeaderList& headers = {},
                      std::optional<std::uint64_t> content_length = std::nullopt);
// A complete response with Content-Length.
ScriptedResponse simple_response(int status, std::string body, const HeaderList& headers = {});

ResponsePiece send_bytes(std::string bytes);
ResponsePiece send_file(std::string path);
ResponsePiece pause_for(std::chrono::milliseconds delay);
ResponsePiece drop_connection();  // closes the socket without a TLS close
ResponsePiece stall();            // sends nothing more until the client leaves or stop()

class TlsServer {
 public:
  TlsServer();
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  // The answer to every request, or a handler that picks one per request.
  void respond(ScriptedResponse response);
  void set_handler(std::function<ScriptedResponse(const RecordedRequest&)> handler);

  std::uint16_t port() const;
  // "https://127.0.0.1:<port><path>"
  std::string url(std::string_view path) const;
  // The PEM of the CA that signed the server's certificate.
  const std::string& ca_pem() const;
  std::vector<RecordedRequest> requests() const;
  // Number of TLS handshakes that failed (the client refused the certificate).
  int failed_handshakes() const;

  // Ends stalls and open connections and joins every thread. Idempotent.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// An HTTP proxy that serves only CONNECT tunnels, on 127.0.0.1.
class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>"
  std::string url() const;
  std::vector<std::string> request_lines() const;
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace veldrin::testing
