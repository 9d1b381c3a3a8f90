// The launcher's run() over a context without its window icon.
#include "common/fatal.h"
#include "config/embedded_assets.h"
#include "launcher/run.h"

int main() {
  veldrin::install_fatal_terminate_handler();
  veldrin::launcher::run([] {
    auto context = veldrin::config::build_app_context(veldrin::config::embedded_asset_set());
    context.icon.reset();
    return context;
  });
}
