#pragma once
// A D-Bus session bus of the test process alone, and a gnome-keyring Secret Service on it.
// Both are started at most once per process, before the first GLib or libsecret call that
// reaches the bus (libsecret and GIO cache the session bus per process), and stopped at
// exit; the children also die with the test process.

#include <string>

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

// Under CI a missing bus or keyring fails the test instead of skipping it.
bool running_under_ci();

}  // namespace veldrin::testing
