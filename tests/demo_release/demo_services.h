#pragma once
// The local web API with the build's demo release, run as scripts/run runs it: node on
// tools/local-api/server.mjs with --demo-release, the API on a free port, the file server
// on the build's update port.

#include <string>

namespace veldrin::testing {

class DemoServices {
 public:
  // Starts the program and waits until it has printed its addresses (at most 20 s).
  DemoServices();
  // Stops it with SIGTERM and waits; it also dies with the test process.
  ~DemoServices();
  DemoServices(const DemoServices&) = delete;
  DemoServices& operator=(const DemoServices&) = delete;

  // "" once both servers listen; else what went wrong, with the program's output.
  const std::string& failure() const { return failure_; }
  const std::string& api_origin() const { return api_origin_; }

 private:
  int pid_ = -1;
  std::string api_origin_;
  std::string failure_;
};

// The body of a plain http GET, or "" when it fails.
std::string http_get(const std::string& url);

}  // namespace veldrin::testing
