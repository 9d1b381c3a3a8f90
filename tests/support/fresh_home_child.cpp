#include "support/fresh_home_child.h"

#include <glib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

namespace veldrin::testing {

ChildExit run_in_fresh_home(const char* program, std::initializer_list<const char*> unset) {
  char pattern[] = "/tmp/veldrin-home-XXXXXX";
  ChildExit exit;
  if (mkdtemp(pattern) == nullptr) return exit;
  const std::string home = pattern;
  gchar** env = g_get_environ();
  for (const char* variable : unset) env = g_environ_unsetenv(env, variable);
  for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    env = g_environ_setenv(env, variable, home.c_str(), TRUE);
  }
  gchar* argv[] = {const_cast<gchar*>(program), nullptr};
  gchar* err = nullptr;
  gint wait_status = 0;
  if (g_spawn_sync(nullptr, argv, env, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &err,
                   &wait_status, nullptr)) {
    exit.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    exit.err = err;
  }
  g_free(err);
  g_strfreev(env);
  std::filesystem::remove_all(home);
  return exit;
}

}  // namespace veldrin::testing
