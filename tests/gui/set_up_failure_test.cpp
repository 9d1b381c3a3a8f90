// A failing set-up hook ends the start: without its icon the tray cannot be built, and the
// launcher exits with 101 and the set-up failure text.
#include <glib.h>

#include <filesystem>
#include <string>

#include "gui_support.h"

namespace veldrin::testing {
namespace {

TEST(SetUpFailure, AStartWithoutTheWindowIconEndsWith101) {
  VELDRIN_REQUIRE_DESKTOP();
  char pattern[] = "/tmp/veldrin-iconless-XXXXXX";
  std::string home = mkdtemp(pattern);
  gchar** env = g_get_environ();
  for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    env = g_environ_setenv(env, variable, home.c_str(), TRUE);
  }
  gchar* argv[] = {const_cast<gchar*>(VELDRIN_ICONLESS_LAUNCHER), nullptr};
  gchar* err = nullptr;
  gint wait_status = 0;
  ASSERT_TRUE(g_spawn_sync(nullptr, argv, env, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                           nullptr, &err, &wait_status, nullptr));
  std::string stderr_text = err;
  g_free(err);
  g_strfreev(env);
  std::filesystem::remove_all(home);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 101);
  EXPECT_NE(stderr_text.find("Failed to setup app: error encountered during setup hook: The "
                             "launcher icon is unavailable."),
            std::string::npos)
      << stderr_text;
}

}  // namespace
}  // namespace veldrin::testing
