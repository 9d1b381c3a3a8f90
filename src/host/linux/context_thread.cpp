// The application context is built on a thread of its own with an 8 MiB stack, joined at once.
#include "host/linux/context_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "common/fatal.h"

namespace veldrin::host {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "app-context";

// Shared by the caller and the thread. The thread fills context only when build returns normally,
// so an empty context after the join means build threw.
struct ContextJob {
  const std::function<config::ApplicationContext()>* build = nullptr;
  std::optional<config::ApplicationContext> context;
};

void write_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Thread entry point. It catches every exception so none leaves the thread, and it reports the
// failure on standard error instead.
void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // Linux limits a thread name to 15 characters; "app-context" has 11.
  pthread_setname_np(pthread_self(), kContextThreadName);
  try {
    job->context = (*job->build)();
  } catch (const std::exception& error) {
    write_line(std::string("veldrin-launcher: thread '") + kContextThreadName +
               "' failed: " + error.what() + "\n");
  } catch (...) {
    write_line(std::string("veldrin-launcher: thread '") + kContextThreadName + "' failed\n");
  }
  return nullptr;
}

}  // namespace

config::ApplicationContext build_context_on_thread(
    const std::function<config::ApplicationContext()>& build) {
  // The job lives in this stack frame, which outlives the thread because of the join below.
  ContextJob job{&build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, build_context, &job);
  // The attributes are only read at creation, so they can be destroyed before the error check.
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    fatal_error(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error) +
                " (os error " + std::to_string(error) + ")");
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    write_line("veldrin-launcher: the generated application context failed during its creation\n");
    // _exit skips atexit handlers and static destructors.
    _exit(kFatalExitStatus);
  }
  return std::move(*job.context);
}

}  // namespace veldrin::host
