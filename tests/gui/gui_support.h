#pragma once
// What the GUI suites share: a private home for each process, the desktop check, the real
// host set up as the launcher sets it up, a main-loop pump and script evaluation in the page.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "host/linux/gtk_app.h"
#include "support/ci.h"
#include "support/fresh_home.h"

namespace veldrin::testing {

// Whether a display is there. Under CI a missing display is a failure, never a skip.
bool desktop_available();
#define VELDRIN_REQUIRE_DESKTOP()                                                  \
  do {                                                                             \
    if (!::veldrin::testing::desktop_available()) {                                \
      if (::veldrin::testing::running_under_ci()) FAIL() << "no display under CI"; \
      GTEST_SKIP() << "no display";                                                \
    }                                                                              \
  } while (false)

// The host as the launcher builds it (plug-ins, managed state, close rule, dispatcher) over
// the real context, without the tray; its page has finished loading.
host::gtk::GtkApp* launch_test_app();

// Runs the main loop until done() or the timeout; returns done().
bool run_until(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));
void run_for(std::chrono::milliseconds duration);

// The file chooser dialog that is shown now, or none.
GtkWidget* open_file_chooser();

// The ids of the processes below this one that run the given program (argv[0]'s file name),
// from /proc.
std::vector<std::string> descendants_running(const std::string& program);

// Runs body as an async function in the page and answers its JSON-encoded result; nothing
// when the script failed or timed out.
std::optional<Json> evaluate(host::gtk::GtkApp& app, const std::string& body);

}  // namespace veldrin::testing
