// With the session bus address pointing nowhere, every body answers "unavailable". A process
// of its own: GIO and libsecret keep the first bus they reach.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "session/session_store.h"

namespace veldrin::session {
namespace {

TEST(SessionWithoutSecretService, EveryBodyIsUnavailable) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veldrin-no-bus", 1);
  const std::string unavailable = "Secure session storage is unavailable";
  EXPECT_EQ(read_auth_session().error(), unavailable);
  EXPECT_EQ(store_auth_session({std::string(40, 'a')}).error(), unavailable);
  EXPECT_EQ(clear_auth_session().error(), unavailable);
}

}  // namespace
}  // namespace veldrin::session
