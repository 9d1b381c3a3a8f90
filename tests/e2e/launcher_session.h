#pragma once
// What a test needs to use the launcher as a player does: a session on it through the driver,
// the sign-in form, the session the launcher keeps in the keyring, and the window saved as a
// screenshot.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "webdriver_client.h"

namespace veldrin::e2e {

// The port the build's page calls its local web API on (from its VELDRIN_API_BASE).
inline constexpr int kApiPort = VELDRIN_LOCAL_API_PORT;

// The launcher shell's navigation, there once a player is signed in.
inline constexpr const char* kShell = "nav[aria-label='Main navigation']";
// The sign-in form's fields.
inline constexpr const char* kIdentifierField = "input[name='identifier']";
inline constexpr const char* kPasswordField = "input[name='password'][type='password']";
inline constexpr const char* kRememberMe =
    "//label[normalize-space(.)='Remember me']//input[@type='checkbox' and @name='rememberMe']";
inline constexpr const char* kSignIn =
    "//form//button[@type='submit' and normalize-space(.)='Sign in']";

// Waits for the sign-in form, then signs in without "Remember me"; "" once an element matching
// `shown` (by default the launcher shell) is there, else what went wrong and what the page
// shows.
std::string sign_in(const Session& session, const std::string& user, const std::string& password,
                    const std::string& shown = kShell);
// The same with "Remember me" chosen, so the launcher keeps the session in the keyring.
std::string sign_in_remembered(const Session& session, const std::string& user,
                               const std::string& password);

// Starts a session on the launcher through the driver into `session`; the failure says why
// not (the driver is not up, or its answer).
::testing::AssertionResult start_session(const Driver& driver, std::optional<Session>& session);
// The same, then signed in as sign_in() does.
::testing::AssertionResult start_signed_in(const Driver& driver, std::optional<Session>& session,
                                           const std::string& user, const std::string& password,
                                           const std::string& shown = kShell);

// The renewal token of the session the launcher keeps, as Debian's secret-tool reads it from
// the keyring; "" when there is none (or it holds anything but the token).
std::string stored_refresh_token();

// The launcher's window once the page's finite animations have ended, saved under the build's
// screenshots folder; false when it could not be saved.
bool save_launcher_window(const Driver& driver, const Session& session, const std::string& name);

}  // namespace veldrin::e2e
