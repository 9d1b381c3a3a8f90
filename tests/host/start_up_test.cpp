// Start-up without the desktop: the context thread, and the exit statuses of a failed
// context build and of a start without a display.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "host/app_builder.h"
#include "host/linux/context_thread.h"
#include "support/fresh_home_child.h"

namespace veldrin::host {
namespace {

// The builder runs on a thread other than the caller's, with an 8 MiB stack and the name
// "app-context", and its returned context is handed back to the caller.
TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
  pthread_t caller = pthread_self();
  bool other_thread = false;
  std::size_t stack = 0;
  char name[32] = {};
  // The lambda runs on the context thread; pthread_getattr_np and pthread_getname_np read that
  // thread's actual stack size and name.
  config::ApplicationContext context = build_context_on_thread([&] {
    other_thread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof name);
    config::ApplicationContext built;
    built.configuration.version = "built";
    return built;
  });
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name, "app-context");
  EXPECT_EQ(context.configuration.version, "built");
}

// Counts '\n' characters only, so a last line without a line feed is not counted.
int count_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(StartUp, AFailedContextBuildEndsWith101BeforeTheHostStarts) {
  // The test starts the failing-context launcher as a child and passes the two display variable
  // names to the helper.
  testing::ChildExit exit =
      testing::run_in_fresh_home(VELDRIN_FAILING_CONTEXT_LAUNCHER, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(exit.status, 101);
  EXPECT_NE(exit.err.find("failed during its creation"), std::string::npos) << exit.err;
  // The host was never asked to start: no display error, no set-up failure.
  EXPECT_EQ(exit.err.find("error while running"), std::string::npos) << exit.err;
  EXPECT_EQ(exit.err.find("Failed to setup app"), std::string::npos) << exit.err;
  // Exactly two lines on stderr: the thread's report and the one failure line, and nothing from
  // host start-up.
  EXPECT_EQ(count_lines(exit.err), 2) << "the thread's report and the one line: " << exit.err;
}

TEST(StartUp, NoDisplayEndsWith101AndSaysTheLauncherCouldNotRun) {
  // The real launcher, started the same way; without a display the host fails to run, and the exit
  // status is 101 as for a failed build.
  testing::ChildExit exit =
      testing::run_in_fresh_home(VELDRIN_LAUNCHER, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(exit.status, 101);
  EXPECT_NE(exit.err.find("error while running Veldrin Launcher: "), std::string::npos) << exit.err;
}

}  // namespace
}  // namespace veldrin::host
