#include "launcher_fixture.h"

#include <string>

#include "support/private_bus.h"
#include "webdriver_client.h"

namespace veldrin::e2e {

void LauncherTest::SetUp() {
  std::string missing = missing_desktop();
  if (missing.empty() && !testing::start_private_keyring(&missing)) missing = "keyring: " + missing;
  if (missing.empty()) return;
  if (testing::running_under_ci()) FAIL() << missing << " under CI";
  GTEST_SKIP() << missing;
}

}  // namespace veldrin::e2e
