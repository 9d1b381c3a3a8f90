#pragma once
// The local web API (tools/local-api) as a child of the test, on the port the test build's
// page is built for.

#include <string>
#include <vector>

namespace veldrin::e2e {

class LocalApiProcess {
 public:
  // Starts node on the source tree's server on 127.0.0.1:port with the extra arguments (such
  // as --demo-release <file>), and waits until /api/health answers and each of the extra
  // ports, where servers started by those arguments listen, accepts connections.
  LocalApiProcess(const std::string& source_dir, int port,
                  const std::vector<std::string>& extra_arguments = {},
                  const std::vector<int>& extra_ports = {});
  // Ends the server; it also ends with the test process, should the test die first.
  ~LocalApiProcess();
  LocalApiProcess(const LocalApiProcess&) = delete;
  LocalApiProcess& operator=(const LocalApiProcess&) = delete;

  // "" once the server answers; else why it does not.
  const std::string& failure() const { return failure_; }
  const std::string& origin() const { return origin_; }

 private:
  int pid_ = 0;
  std::string origin_;
  std::string failure_;
};

}  // namespace veldrin::e2e
