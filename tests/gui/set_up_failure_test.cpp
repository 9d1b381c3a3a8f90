// A failing set-up hook ends the start: without its icon the tray cannot be built, and the
// launcher exits with 101 and the set-up failure text.
#include "gui_support.h"
#include "support/fresh_home_child.h"

namespace veldrin::testing {
namespace {

TEST(SetUpFailure, AStartWithoutTheWindowIconEndsWith101) {
  VELDRIN_REQUIRE_DESKTOP();
  ChildExit exit = run_in_fresh_home(VELDRIN_ICONLESS_LAUNCHER);
  EXPECT_EQ(exit.status, 101);
  EXPECT_NE(exit.err.find("Failed to setup app: error encountered during setup hook: The "
                          "launcher icon is unavailable."),
            std::string::npos)
      << exit.err;
}

}  // namespace
}  // namespace veldrin::testing
