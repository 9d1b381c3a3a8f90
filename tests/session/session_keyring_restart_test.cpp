// The session store over a keyring that restarts while the launcher's main loop runs, as it
// does between the page's calls: the process's connection then learns of the new owner of
// the keyring's bus name, and its calls go there. Own process: one keyring per process.

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "session/session_store.h"
#include "support/private_bus.h"

namespace veldrin::session {
namespace {

std::string token(char c) { return std::string(48, c); }

// What secret-tool, a second client, finds stored.
std::string lookup() {
  std::string output;
  FILE* pipe = popen(
      "secret-tool lookup service 'Veldrin Launcher' username authenticated-session 2>/dev/null",
      "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Lets the main loop run as the launcher's does before the next call, so that the bus's news
// of an owner change reaches the connection.
void run_main_loop_a_while() {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10 * 1000);
  }
}

void restart_keyring_under_a_running_loop() {
  std::string error;
  ASSERT_TRUE(testing::restart_private_keyring(&error)) << error;
  run_main_loop_a_while();
}

TEST(SessionKeyringRestart, TheFirstCallAfterARestartReachesTheNewKeyring) {
  VELDRIN_REQUIRE_PRIVATE_KEYRING();
  ASSERT_TRUE(store_auth_session({token('a')}));
  ASSERT_TRUE(read_auth_session());  // the connection is held from here on

  // A read first: the stored session, not "nothing stored".
  restart_keyring_under_a_running_loop();
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto read = read_auth_session();
    ASSERT_TRUE(read && read->has_value()) << (read ? "null" : read.error());
    EXPECT_EQ((*read)->refresh_token, token('a'));
  }

  restart_keyring_under_a_running_loop();
  ASSERT_TRUE(store_auth_session({token('b')}));
  EXPECT_EQ(lookup(), R"({"refreshToken":")" + token('b') + R"("})");

  restart_keyring_under_a_running_loop();
  ASSERT_TRUE(clear_auth_session());
  EXPECT_EQ(lookup(), "");
  auto read = read_auth_session();
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->has_value());

  // Gone with no successor: unavailable, never "nothing stored".
  ASSERT_TRUE(store_auth_session({token('c')}));
  testing::stop_private_keyring();
  run_main_loop_a_while();
  read = read_auth_session();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Secure session storage is unavailable");
}

}  // namespace
}  // namespace veldrin::session
