#pragma once
// The start every page bench makes: a private keyring and home, the automation launcher
// through a driver started after them, and the demo player signed in.

#include <memory>
#include <optional>

#include "webdriver_client.h"

namespace veldrin::bench {

struct SignedIn {
  // Started once the private home and keyring are this process's: the driver's environment
  // is the launcher's, so a driver started earlier would run it in the real home.
  std::unique_ptr<e2e::Driver> driver;
  e2e::Session session;
};

// The launcher signed in as the demo player; nullopt once what went wrong is on standard
// error (no desktop, no keyring, no session, or the sign-in failed).
std::optional<SignedIn> start_signed_in();

}  // namespace veldrin::bench
