#include "support/tls_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace veldrin::testing {

namespace {

// Any setup failure aborts the whole test process instead of returning an error.
[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "test TLS server: %s\n", what);
  std::abort();
}

// A listening socket on 127.0.0.1 with a kernel-chosen port.
int listen_on_loopback(std::uint16_t& port) {
  // SOCK_CLOEXEC keeps this socket out of programs the test executes.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) die("socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the zeroing above, so the kernel picks a free one, which getsockname
  // reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) die("bind");
  if (::listen(fd, 64) != 0) die("listen");
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Shared by both servers: the accept loop, live sockets and connection threads.
struct Acceptor {
  int listen_fd = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::set<int> live;
  std::vector<std::thread> threads;
  std::thread accept_thread;

  // serve runs on its own thread for each accepted socket. The Acceptor closes the fd after serve
  // returns, so serve must not close it.
  void start(std::function<void(int)> serve) {
    ::signal(SIGPIPE, SIG_IGN);
    listen_fd = listen_on_loopback(port);
    accept_thread = std::thread([this, serve] {
      while (!stopping) {
        pollfd waiting{listen_fd, POLLIN, 0};
        // The 20 ms poll lets the loop see stopping quickly instead of blocking in accept.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The lock covers the insert and the thread's creation, so stop cannot swap threads out
        // half-way and the new thread's erase waits until its fd is registered.
        std::lock_guard lock(mutex);
        live.insert(fd);
        threads.emplace_back([this, serve, fd] {
          serve(fd);
          // The erase and the close happen under the lock, so stop only shuts down fds that are
          // still open.
          std::lock_guard lock(mutex);
          live.erase(fd);
          ::close(fd);
        });
      }
    });
  }

  void stop() {
    // exchange makes stop run once; a later call, such as the destructor's after an explicit stop,
    // returns at once.
    if (stopping.exchange(true)) return;
    // The accept thread is joined first, so no connection thread is added after the swap below.
    if (accept_thread.joinable()) accept_thread.join();
    std::vector<std::thread> joining;
    {
      std::lock_guard lock(mutex);
      // shutdown wakes connection threads blocked in reads or writes; each thread still closes its
      // own fd.
      for (int fd : live) ::shutdown(fd, SHUT_RDWR);
      // Joining happens outside the lock, because finishing threads take it to erase their fds.
      joining.swap(threads);
    }
    for (auto& thread : joining) thread.join();
    ::close(listen_fd);
  }

  // Waits in short steps; false once the server stops.
  bool wait(std::chrono::milliseconds delay) {
    // Sleeps in 5 ms steps so a stop cuts the delay short.
    auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping;
  }
};

// Blocks until the peer closes its side or the server stops.
void wait_for_peer_to_leave(Acceptor& acceptor, int fd) {
  // Each 20 ms poll lets the loop notice stopping.
  while (!acceptor.stopping) {
    pollfd waiting{fd, POLLIN | POLLRDHUP, 0};
    int ready = ::poll(&waiting, 1, 20);
    // POLLRDHUP reports the peer closing its writing side.
    if (ready > 0 && (waiting.revents & (POLLRDHUP | POLLHUP | POLLERR))) return;
    if (ready > 0) {
      char scratch[4096];
      // Data the peer sends is discarded; recv returning 0 means it closed. MSG_DONTWAIT keeps the
      // read from blocking.
      if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) == 0) return;
    }
  }
}

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // Both issuer and subject are set so that the "hash" and "keyid:always" values can compute key
  // identifiers.
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) die("extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

Cert make_certificate(const char* common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key,
                      long serial) {
  Cert cert(X509_new());
  // The value 2 means X.509 version 3, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from one hour ago until one day from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // With no issuer the certificate is self-signed: its own subject becomes the issuer name.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer == nullptr) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // For the CA, issuer_key is its own key.
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) die("sign");
  return cert;
}

std::string pem_of(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // data points into the BIO's memory, so it is copied into the string before BIO_free.
  long length = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return pem;
}

// Codes not listed get the generic phrase "Status"; only the number differs.
std::string reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// Reads a request head ("...\r\n\r\n") through read_some; false when the peer left first.
template <class ReadSome>
bool read_head(ReadSome read_some, std::string& head) {
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    int got = read_some(buffer, static_cast<int>(sizeof buffer));
    if (got <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(got));
    // A head longer than 65536 bytes without a blank line ends the read as a failure.
    if (head.size() > 65536) return false;
  }
  // Cuts at the blank line but keeps the last header's CRLF, and drops any body bytes. "GET /
  // HTTP/1.1\r\nHost: x\r\n\r\nbody" becomes "GET / HTTP/1.1\r\nHost: x\r\n".
  head.resize(head.find("\r\n\r\n") + 2);
  return true;
}

RecordedRequest parse_request(const std::string& head) {
  RecordedRequest request;
  // Relies on the head ending in CRLF, as read_head leaves it.
  std::size_t line_end = head.find("\r\n");
  request.request_line = head.substr(0, line_end);
  std::size_t at = line_end + 2;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    std::string line = head.substr(at, end - at);
    at = end + 2;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Leading spaces are cut from the value: "Host:  a" gives ("Host", "a"). Lines without a colon
    // are skipped.
    std::size_t value = line.find_first_not_of(' ', colon + 1);
    request.headers.emplace_back(line.substr(0, colon),
                                 value == std::string::npos ? "" : line.substr(value));
  }
  return request;
}

// ALPN arrives as length-prefixed names. The bytes 2 'h' '2' 8 'http/1.1' are recorded as
// "h2,http/1.1". NOACK picks no protocol, and the handshake goes on without ALPN.
int alpn_record(SSL* ssl, const unsigned char** out, unsigned char* out_length,
                const unsigned char* in, unsigned int in_length, void*) {
  std::string offered;
  for (unsigned int at = 0; at < in_length;) {
    unsigned int length = in[at];
    if (!offered.empty()) offered += ",";
    offered.append(reinterpret_cast<const char*>(in + at + 1), length);
    at += 1 + length;
  }
  // The app data is the alpn string on serve's stack, set before SSL_accept.
  auto* store = static_cast<std::string*>(SSL_get_app_data(ssl));
  if (store) *store = offered;
  (void)out;
  (void)out_length;
  return SSL_TLSEXT_ERR_NOACK;
}

}  // namespace

std::string http_head(int status, const HeaderList& headers,
                      std::optional<std::uint64_t> content_length) {
  // For example, 404 gives "HTTP/1.1 404 Not Found\r\n".
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  // Without a length, the body ends when the connection closes.
  if (content_length) head += "Content-Length: " + std::to_string(*content_length) + "\r\n";
  // Every response closes the connection, so each connection carries one request.
  head += "Connection: close\r\n\r\n";
  return head;
}

ScriptedResponse simple_response(int status, std::string body, const HeaderList& headers) {
  // The length is the body's size, so an empty body sends "Content-Length: 0" and adds no piece.
  ScriptedResponse response{http_head(status, headers, body.size()), {}};
  if (!body.empty()) response.pieces.push_back(send_bytes(std::move(body)));
  return response;
}

ResponsePiece send_bytes(std::string bytes) {
  return {ResponsePiece::Kind::kData, std::move(bytes), {}};
}
ResponsePiece send_file(std::string path) {
  return {ResponsePiece::Kind::kFile, std::move(path), {}};
}
ResponsePiece pause_for(std::chrono::milliseconds delay) {
  return {ResponsePiece::Kind::kDelay, {}, delay};
}
ResponsePiece drop_connection() { return {ResponsePiece::Kind::kDrop, {}, {}}; }
ResponsePiece stall() { return {ResponsePiece::Kind::kStall, {}, {}}; }

struct TlsServer::State {
  Acceptor acceptor;
  SSL_CTX* context = nullptr;
  std::string ca_pem;
  mutable std::mutex mutex;
  std::function<ScriptedResponse(const RecordedRequest&)> handler;
  std::vector<RecordedRequest> requests;
  int failed_handshakes = 0;

  // Handles one connection on its own thread.
  void serve(int fd) {
    SSL* ssl = SSL_new(context);
    std::string alpn;
    SSL_set_app_data(ssl, &alpn);
    SSL_set_fd(ssl, fd);
    // A failed handshake is only counted; the Acceptor closes the fd.
    if (SSL_accept(ssl) != 1) {
      std::lock_guard lock(mutex);
      ++failed_handshakes;
      SSL_free(ssl);
      return;
    }
    std::string head;
    bool complete =
        read_head([&](char* buffer, int size) { return SSL_read(ssl, buffer, size); }, head);
    // A peer that leaves before the end of its head is not recorded.
    if (!complete) {
      SSL_free(ssl);
      return;
    }
    RecordedRequest request = parse_request(head);
    request.alpn_offered = alpn;
    // The handler is copied under the lock and called outside it, so a set_handler during the call
    // affects only later requests.
    std::function<ScriptedResponse(const RecordedRequest&)> pick;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
      pick = handler;
    }
    ScriptedResponse response = pick(request);
    bool clean_close = play(ssl, fd, response);
    // close_notify is sent only after a full response. A drop, a stall or a failed write ends with
    // a plain TCP close, which the client sees as a cut connection.
    if (clean_close) SSL_shutdown(ssl);
    SSL_free(ssl);
  }

  bool write_all(SSL* ssl, const char* data, std::size_t size) {
    while (size > 0) {
      // Writes are capped at 1 MiB because SSL_write takes an int length.
      int wrote = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
      if (wrote <= 0) return false;
      data += wrote;
      size -= static_cast<std::size_t>(wrote);
    }
    return true;
  }

  // False when the connection must end without a TLS close.
  bool play(SSL* ssl, int fd, const ScriptedResponse& response) {
    if (!write_all(ssl, response.head.data(), response.head.size())) return false;
    for (const ResponsePiece& piece : response.pieces) {
      switch (piece.kind) {
        case ResponsePiece::Kind::kData:
          if (!write_all(ssl, piece.data.data(), piece.data.size())) return false;
          break;
        case ResponsePiece::Kind::kFile: {
          std::ifstream file(piece.data, std::ios::binary);
          // The file is sent in 256 KiB blocks; a file that cannot be opened sends nothing, and
          // the remaining pieces still play.
          std::vector<char> block(256 << 10);
          while (file) {
            file.read(block.data(), static_cast<std::streamsize>(block.size()));
            auto got = static_cast<std::size_t>(file.gcount());
            if (got > 0 && !write_all(ssl, block.data(), got)) return false;
          }
          break;
        }
        case ResponsePiece::Kind::kDelay:
          // A stop during the pause ends the connection without a TLS close.
          if (!acceptor.wait(piece.delay)) return false;
          break;
        case ResponsePiece::Kind::kDrop:
          return false;
        case ResponsePiece::Kind::kStall:
          // Keeps the connection open, sending nothing, until the peer leaves or the server stops.
          wait_for_peer_to_leave(acceptor, fd);
          return false;
      }
    }
    return true;
  }
};

TlsServer::TlsServer() : state_(std::make_shared<State>()) {
  // Fresh P-256 keys for each server, so each instance has its own CA.
  Key ca_key(EVP_EC_gen("P-256"));
  Key leaf_key(EVP_EC_gen("P-256"));
  if (!ca_key || !leaf_key) die("key generation");
  // The CA (serial 1) signs itself; the leaf (serial 2) is signed with the CA key.
  Cert ca = make_certificate("Veldrin Test CA", ca_key.get(), nullptr, ca_key.get(), 1);
  Cert leaf = make_certificate("127.0.0.1", leaf_key.get(), ca.get(), ca_key.get(), 2);
  state_->ca_pem = pem_of(ca.get());
  state_->context = SSL_CTX_new(TLS_server_method());
  if (state_->context == nullptr || SSL_CTX_use_certificate(state_->context, leaf.get()) != 1 ||
      SSL_CTX_use_PrivateKey(state_->context, leaf_key.get()) != 1 ||
      SSL_CTX_add_extra_chain_cert(state_->context, X509_dup(ca.get())) != 1) {
    die("TLS context");
  }
  // No callback argument; the per-connection string is reached through the SSL's app data.
  SSL_CTX_set_alpn_select_cb(state_->context, alpn_record, nullptr);
  // Until a test sets a handler, every request gets an empty 404.
  state_->handler = [](const RecordedRequest&) { return simple_response(404, ""); };
  // A raw pointer is captured; stop in the destructor joins every thread before state_ is
  // released.
  State* state = state_.get();
  state_->acceptor.start([state](int fd) { state->serve(fd); });
}

// Stopping first ensures no connection thread still uses the context when it is freed.
TlsServer::~TlsServer() {
  stop();
  SSL_CTX_free(state_->context);
}

void TlsServer::respond(ScriptedResponse response) {
  // The same response is copied for every request.
  set_handler([response](const RecordedRequest&) { return response; });
}

void TlsServer::set_handler(std::function<ScriptedResponse(const RecordedRequest&)> handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

std::uint16_t TlsServer::port() const { return state_->acceptor.port; }

std::string TlsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

const std::string& TlsServer::ca_pem() const { return state_->ca_pem; }

// Returns a copy taken under the lock, so callers may read it while connections keep arriving.
std::vector<RecordedRequest> TlsServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

int TlsServer::failed_handshakes() const {
  std::lock_guard lock(state_->mutex);
  return state_->failed_handshakes;
}

void TlsServer::stop() { state_->acceptor.stop(); }

struct ConnectProxy::State {
  Acceptor acceptor;
  mutable std::mutex mutex;
  std::vector<std::string> request_lines;

  // Reads the head with plain recv; the proxy speaks HTTP, not TLS.
  void serve(int client) {
    std::string head;
    if (!read_head(
            [&](char* buffer, int size) {
              return static_cast<int>(::recv(client, buffer, static_cast<std::size_t>(size), 0));
            },
            head)) {
      return;
    }
    RecordedRequest request = parse_request(head);
    {
      std::lock_guard lock(mutex);
      request_lines.push_back(request.request_line);
    }
    // "CONNECT 127.0.0.1:port HTTP/1.1": only loopback targets are tunnelled.
    std::string target = request.request_line.substr(0, request.request_line.rfind(' '));
    std::size_t colon = target.rfind(':');
    // Any other target gets 403, and the client is closed by the Acceptor.
    if (!target.starts_with("CONNECT 127.0.0.1:") || colon == std::string::npos) {
      const char refusal[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      ::send(client, refusal, sizeof refusal - 1, MSG_NOSIGNAL);
      return;
    }
    int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(target.substr(colon + 1))));
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(upstream);
      return;
    }
    {
      // Registering upstream lets stop's shutdown wake the relay from either side; the client fd
      // is already registered.
      std::lock_guard lock(acceptor.mutex);
      acceptor.live.insert(upstream);
    }
    const char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
    ::send(client, established, sizeof established - 1, MSG_NOSIGNAL);
    relay(client, upstream);
    {
      std::lock_guard lock(acceptor.mutex);
      acceptor.live.erase(upstream);
    }
    ::close(upstream);
  }

  // Copies in both directions until either side closes or fails, or the proxy stops; partial sends
  // are retried until all bytes go.
  void relay(int a, int b) {
    char buffer[65536];
    while (!acceptor.stopping) {
      pollfd both[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (::poll(both, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(both[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t got = ::recv(both[i].fd, buffer, sizeof buffer, 0);
        // Zero (peer closed) or an error ends the tunnel in both directions.
        if (got <= 0) return;
        int to = i == 0 ? b : a;
        for (ssize_t sent = 0; sent < got;) {
          ssize_t n = ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
          if (n <= 0) return;
          sent += n;
        }
      }
    }
  }
};

// No certificates are made; the proxy serves plain HTTP.
ConnectProxy::ConnectProxy() : state_(std::make_shared<State>()) {
  State* state = state_.get();
  state_->acceptor.start([state](int fd) { state->serve(fd); });
}

ConnectProxy::~ConnectProxy() { stop(); }

std::uint16_t ConnectProxy::port() const { return state_->acceptor.port; }

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::vector<std::string> ConnectProxy::request_lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->request_lines;
}

void ConnectProxy::stop() { state_->acceptor.stop(); }

}  // namespace veldrin::testing
