#pragma once
// A D-Bus session bus of the test process alone, and a gnome-keyring Secret Service on it.
// Both are started at most once per process, before the first GLib or libsecret call that
// reaches the bus (libsecret and GIO cache the session bus per process), and stopped at
// exit; the children also die with the test process.

#include <gtest/gtest.h>

#include <string>

#include "support/ci.h"

namespace veldrin::testing {

// Starts the bus (once) with HOME, XDG_RUNTIME_DIR and the XDG data, config and cache folders
// in a fresh temporary folder, and points DBUS_SESSION_BUS_ADDRESS at it. On failure *error
// says why.
bool start_private_bus(std::string* error);

// Starts (once) gnome-keyring-daemon with its secrets component on the private bus, unlocked
// with a non-empty password so that its login collection exists and is the default one.
bool start_private_keyring(std::string* error);

// Ends the keyring daemon started above, as a crash or a log-out would; its bus stays.
void stop_private_keyring();

// Starts the keyring daemon afresh (ending the running one first) over the same keyring
// files, so that what was stored before is there again under a new owner of the service.
bool restart_private_keyring(std::string* error);

}  // namespace veldrin::testing

// Starts the private bus (or the keyring on it) for the test, or skips the test saying why;
// under CI it fails instead.
#define VELDRIN_REQUIRE_STARTED(start, what)                                                     \
  do {                                                                                           \
    std::string veldrin_start_error;                                                             \
    if (!start(&veldrin_start_error)) {                                                          \
      if (::veldrin::testing::running_under_ci()) FAIL() << what << ": " << veldrin_start_error; \
      GTEST_SKIP() << what << ": " << veldrin_start_error;                                       \
    }                                                                                            \
  } while (false)
#define VELDRIN_REQUIRE_PRIVATE_BUS() \
  VELDRIN_REQUIRE_STARTED(::veldrin::testing::start_private_bus, "private bus")
#define VELDRIN_REQUIRE_PRIVATE_KEYRING() \
  VELDRIN_REQUIRE_STARTED(::veldrin::testing::start_private_keyring, "keyring")
