#pragma once
// A game download that stays running with its file begun: an HTTPS server with the demo
// release's certificate, which the test build trusts, whose answers stall after their first
// bytes (stalled_file_server.mjs). And the bridge calls that start an install or ask a
// command as the page's own script would.

#include <string>

#include "webdriver_client.h"

namespace veldrin::e2e {

class StalledFileServer {
 public:
  // Port 0 when node or the script could not start.
  StalledFileServer();
  ~StalledFileServer();
  StalledFileServer(const StalledFileServer&) = delete;
  StalledFileServer& operator=(const StalledFileServer&) = delete;

  // A release description (version "9.9.9") whose archive this server serves.
  Json release() const;
  int port() const { return port_; }

 private:
  int pid_ = 0;
  int port_ = 0;
};

// Starts an install of game into folder through the page's bridge; "started" or the refusal.
std::string start_install(const Session& session, const std::string& folder, const Json& game);

// The command's answer as JSON text, or "refused: " and its error.
std::string invoke(const Session& session, const std::string& command);

}  // namespace veldrin::e2e
