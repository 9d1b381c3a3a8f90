#pragma once
// The start every page bench makes: a private keyring, the automation launcher through the
// driver, and the demo player signed in.

#include <optional>

#include "webdriver_client.h"

namespace veldrin::bench {

// The session on the launcher that `driver` started, signed in as the demo player; nullopt
// once what went wrong is on standard error (no desktop, no keyring, no session, or the
// sign-in failed).
std::optional<e2e::Session> start_signed_in(const e2e::Driver& driver);

}  // namespace veldrin::bench
