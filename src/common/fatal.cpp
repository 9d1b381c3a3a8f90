/*
 * Writes the fatal report to standard error and ends the process with kFatalExitStatus, and
 * installs a terminate handler that sends escaped exceptions to the same report.
 */
#include "common/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace veldrin {

void fatal_error(std::string_view message) {
  std::string report = "veldrin-launcher: fatal error: ";
  report.append(message);
  report += '\n';
  // The report is built whole, written in one call and flushed, because std::_Exit runs no exit
  // handlers and need not flush open streams.
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

void install_fatal_terminate_handler() {
  std::set_terminate([] {
    std::string message = "terminated";
    // With no current exception, as when terminate is called directly, the message stays
    // "terminated". A std::exception gives its what() text, and anything else gives "unknown
    // exception".
    if (auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& error) {
        message = error.what();
      } catch (...) {
        message = "unknown exception";
      }
    }
    fatal_error(message);
  });
}

}  // namespace veldrin
