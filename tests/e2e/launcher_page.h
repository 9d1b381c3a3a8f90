#pragma once
// Steps the launcher flows share: where the test build's demo release serves its files, the
// sign-in form, texts awaited on the page, and the launcher's window saved as a screenshot.

#include <chrono>
#include <string>

#include "webdriver_client.h"

namespace veldrin::e2e {

// The port of the demo release's file server, as its release file says; 0 when the file
// holds no demo release.
int demo_files_port(const std::string& demo_release_json);

// Waits for the sign-in form, then signs in without "Remember me"; "" once an element matching
// `shown` (by default the launcher shell's navigation) is there, else what the page shows.
std::string sign_in(const Session& session, const std::string& user, const std::string& password,
                    const std::string& shown = "nav[aria-label='Main navigation']");

// Loads the page anew at that path of its own origin.
bool open_path(const Session& session, const std::string& path);

// Whether the element's text became exactly `text` before the deadline.
bool wait_for_text(const Session& session, const std::string& selector, const std::string& text,
                   std::chrono::milliseconds timeout);

// The launcher's window once the page's finite animations have ended, saved under the build's
// screenshots folder; false when it could not be saved.
bool save_launcher_window(const Driver& driver, const Session& session, const std::string& name);

}  // namespace veldrin::e2e
