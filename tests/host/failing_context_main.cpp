// The launcher's run() with a context build that fails.
#include <stdexcept>

#include "app/executable/run.h"
#include "common/fatal.h"

int main() {
  veldrin::install_fatal_terminate_handler();
  veldrin::app::run([]() -> veldrin::config::ApplicationContext {
    throw std::runtime_error("the context could not be assembled");
  });
}
