/*
 * Runs each start-up step in order and stops at the first failure, with its reason on standard
 * error. The driver is created only after the private keyring is up, and the driver and session
 * move together into the result.
 */
#include "signed_in.h"

#include <cstdio>
#include <string>

#include "launcher_session.h"
#include "support/private_bus.h"

namespace veldrin::bench {

std::optional<SignedIn> start_signed_in() {
  std::string error;
  if (std::string missing = e2e::missing_desktop(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return std::nullopt;
  }
  if (!veldrin::testing::start_private_keyring(&error)) {
    std::fprintf(stderr, "keyring: %s\n", error.c_str());
    return std::nullopt;
  }
  auto driver = std::make_unique<e2e::Driver>();
  std::optional<e2e::Session> session;
  // A driver that is not ready leaves the session empty, and that is reported the same way as a
  // session that failed to start.
  if (driver->ready()) session = e2e::Session::start(*driver, &error);
  if (!session) {
    std::fprintf(stderr, "no WebDriver session: %s\n", error.c_str());
    return std::nullopt;
  }
  if (std::string failed = e2e::sign_in(*session, "demo_player", "VeldrinDemo2026");
      !failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    return std::nullopt;
  }
  return SignedIn{std::move(driver), std::move(*session)};
}

}  // namespace veldrin::bench
