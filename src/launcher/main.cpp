/*
 * Process entry point: installs the fatal terminate handler, records the arguments, reads the
 * automation option only in the automation build, then hands control to run, which never returns.
 */
#include <cstring>

#include "common/fatal.h"
#include "config/embedded_assets.h"
#include "launcher/run.h"
#include "platform/process_arguments.h"

int main(int argc, char** argv) {
  veldrin::install_fatal_terminate_handler();
  veldrin::platform::remember_process_arguments(argc, argv);
  bool automation = false;
#ifdef VELDRIN_AUTOMATION_BUILD
  // The one option, and only in the automation build: WebKitWebDriver passes it.
  for (int i = 1; i < argc; ++i)
    automation = automation || std::strcmp(argv[i], "--automation") == 0;
#endif
  // The lambda is not called here; run passes it to the host to build the context.
  veldrin::launcher::run(
      [] { return veldrin::config::build_app_context(veldrin::config::embedded_asset_set()); },
      automation);
}
