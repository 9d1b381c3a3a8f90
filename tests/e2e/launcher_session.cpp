/*
 * Drives the launcher page through the driver session. Both sign-in helpers share one form filler
 * that waits up to kPageWait and reports failures as text with the page's contents. The start
 * helpers turn those outcomes into gtest assertion results. The keyring is read through
 * secret-tool, and screenshots wait for finite animations before capturing the launcher process's
 * window.
 */
#include "launcher_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "window_capture.h"

namespace veldrin::e2e {

namespace {

// Generous: the checklist and its fades take many times their usual second on a busy machine.
constexpr std::chrono::seconds kPageWait{60};

std::string fill_sign_in(const Session& session, const std::string& user,
                         const std::string& password, bool remember, const std::string& shown) {
  const std::string identifier = session.wait_for_css(kIdentifierField, kPageWait);
  if (identifier.empty()) return "no sign-in form; the page shows:\n" + session.page_text();
  // Short-circuiting stops at the first step that fails, so a half-filled form is never submitted.
  if (!session.type(identifier, user) ||
      !session.type(session.find_css(kPasswordField), password) ||
      (remember && !session.click(session.find_xpath(kRememberMe))) ||
      !session.click(session.find_xpath(kSignIn))) {
    return "the sign-in form did not take the input; the page shows:\n" + session.page_text();
  }
  // Success means the `shown` element appeared within the wait; the click alone proves nothing.
  if (session.wait_for_css(shown, kPageWait).empty()) {
    return "no " + shown + " after signing in; the page shows:\n" + session.page_text();
  }
  return "";
}

}  // namespace

std::string sign_in(const Session& session, const std::string& user, const std::string& password,
                    const std::string& shown) {
  return fill_sign_in(session, user, password, false, shown);
}

std::string sign_in_remembered(const Session& session, const std::string& user,
                               const std::string& password) {
  return fill_sign_in(session, user, password, true, kShell);
}

::testing::AssertionResult start_session(const Driver& driver, std::optional<Session>& session) {
  std::string failure;
  session = Session::start(driver, &failure);
  if (!session) return ::testing::AssertionFailure() << failure;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult start_signed_in(const Driver& driver, std::optional<Session>& session,
                                           const std::string& user, const std::string& password,
                                           const std::string& shown) {
  ::testing::AssertionResult started = start_session(driver, session);
  // A failed start is returned as is, carrying the message from Session::start.
  if (!started) return started;
  if (std::string failure = sign_in(*session, user, password, shown); !failure.empty()) {
    return ::testing::AssertionFailure() << failure;
  }
  return ::testing::AssertionSuccess();
}

std::string stored_refresh_token() {
  // stderr is discarded, so a missing tool or entry simply reads as empty output.
  FILE* pipe = popen(
      "secret-tool lookup service 'Veldrin Launcher' username authenticated-session 2>/dev/null",
      "r");
  if (pipe == nullptr) return "";
  std::string secret;
  char buffer[4096];
  // Reads until fread returns 0, so output longer than the buffer is joined piece by piece.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) secret.append(buffer, n);
  pclose(pipe);
  Json parsed = Json::parse(secret, nullptr, false);
  // Only a JSON object with exactly one key, refreshToken, holding a string counts; anything else
  // yields "".
  if (!parsed.is_object() || parsed.size() != 1 || !parsed["refreshToken"].is_string()) return "";
  return parsed["refreshToken"].get<std::string>();
}

bool save_launcher_window(const Driver& driver, const Session& session, const std::string& name) {
  // The endless spinners do not count.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (run_script(session,
                   "return document.getAnimations().filter((a) => a.playState === 'running' &&"
                   " a.effect.getTiming().iterations !== Infinity).length;") == 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return save_window_of_process(driver.launcher_pid(),
                                std::filesystem::path(VELDRIN_SCREENSHOTS) / name);
}

}  // namespace veldrin::e2e
