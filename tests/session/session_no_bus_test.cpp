// Without a Secret Service every body answers "unavailable": first with the bus address
// pointing nowhere, then on a bus where nothing offers the service. One test in a process of
// its own, in this order: GIO and libsecret keep the first bus and service they reach.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "session/session_store.h"
#include "support/private_bus.h"

namespace veldrin::session {
namespace {

void expect_every_body_unavailable() {
  const std::string unavailable = "Secure session storage is unavailable";
  EXPECT_EQ(read_auth_session().error(), unavailable);
  EXPECT_EQ(store_auth_session({std::string(40, 'a')}).error(), unavailable);
  EXPECT_EQ(clear_auth_session().error(), unavailable);
}

TEST(SessionWithoutSecretService, EveryBodyIsUnavailable) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veldrin-no-bus", 1);
  expect_every_body_unavailable();

  VELDRIN_REQUIRE_PRIVATE_BUS();
  expect_every_body_unavailable();
}

}  // namespace
}  // namespace veldrin::session
