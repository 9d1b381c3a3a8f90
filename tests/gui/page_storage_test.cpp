// The page's local storage belongs to a stable origin and a persistent data folder, so what
// one start stores the next start reads.
#include <glib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui_support.h"

namespace veldrin::testing {
namespace {

// The outcome of one child start: its exit code, or -1 when it did not exit normally or could not
// be spawned, plus all it wrote to its two output streams.
struct ChildRun {
  int status = -1;
  std::string out, err;
};

// Runs the storage child to completion with the given arguments after its own path. It inherits
// this environment, with the fresh-home variables overriding it, so every start sees the same
// home. The arguments are taken by value, which keeps them writable and alive while argv points
// into them.
ChildRun run_child(const std::string& home, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), VELDRIN_STORAGE_CHILD);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gchar** env = g_get_environ();
  for (const auto& [name, value] : fresh_home_variables(home)) {
    env = g_environ_setenv(env, name, value.c_str(), TRUE);
  }
  ChildRun run;
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint wait_status = 0;
  GError* error = nullptr;
  if (g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                   &wait_status, &error)) {
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.out = out;
    run.err = err;
  } else {
    run.err = error->message;
    g_error_free(error);
  }
  g_free(out);
  g_free(err);
  g_strfreev(env);
  return run;
}

TEST(PageStorage, SurvivesARestart) {
  VELDRIN_REQUIRE_DESKTOP();
  const std::string home = make_fresh_home();
  ASSERT_NE(home, "");
  std::string value = "kept-" + std::to_string(g_random_int());

  // Two separate processes over one home: the read sees the value only if the first start left it
  // on disk.
  ChildRun wrote = run_child(home, {"write", value});
  ASSERT_EQ(wrote.status, 0) << wrote.err;
  ChildRun read = run_child(home, {"read"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("stored=\"" + value + "\""), std::string::npos) << read.out;
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace veldrin::testing
