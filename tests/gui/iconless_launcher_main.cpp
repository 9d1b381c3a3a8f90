// The launcher's run() over a context without its window icon.
#include "app/executable/run.h"
#include "config/embedded_assets.h"
#include "host/fatal.h"

int main() {
  veldrin::host::install_fatal_terminate_handler();
  veldrin::app::run([] {
    auto context = veldrin::config::build_app_context(veldrin::config::embedded_asset_set());
    context.icon.reset();
    return context;
  });
}
