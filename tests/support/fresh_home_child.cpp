/*
 * Runs program to its end with this process's environment, minus the listed variables and with
 * HOME and the XDG folders in a new temporary home, keeping stderr, dropping stdout, and then
 * removing the home.
 */
#include "support/fresh_home_child.h"

#include <glib.h>
#include <sys/wait.h>

#include <filesystem>

#include "support/fresh_home.h"

namespace veldrin::testing {

ChildExit run_in_fresh_home(const char* program, std::initializer_list<const char*> unset) {
  ChildExit exit;
  const std::string home = make_fresh_home();
  if (home.empty()) return exit;
  gchar** env = g_get_environ();
  for (const char* variable : unset) env = g_environ_unsetenv(env, variable);
  for (const auto& [name, value] : fresh_home_variables(home)) {
    env = g_environ_setenv(env, name, value.c_str(), TRUE);
  }
  gchar* argv[] = {const_cast<gchar*>(program), nullptr};
  gchar* err = nullptr;
  gint wait_status = 0;
  if (g_spawn_sync(nullptr, argv, env, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &err,
                   &wait_status, nullptr)) {
    // A child that was ended by a signal leaves status at -1.
    exit.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    exit.err = err;
  }
  g_free(err);
  g_strfreev(env);
  std::filesystem::remove_all(home);
  return exit;
}

}  // namespace veldrin::testing
