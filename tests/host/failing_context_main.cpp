// The launcher's run() with a context build that fails.
#include <stdexcept>

#include "common/fatal.h"
#include "launcher/run.h"

int main() {
  veldrin::install_fatal_terminate_handler();
  veldrin::launcher::run([]() -> veldrin::config::ApplicationContext {
    throw std::runtime_error("the context could not be assembled");
  });
}
