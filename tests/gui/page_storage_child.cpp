// One launcher start for the restart test: "write VALUE" stores VALUE in the page's local
// storage, "read" prints what is stored; then the page asks to quit, as its own quit does.
#include <cstdio>
#include <string>

#include "gui_support.h"

int main(int argc, char** argv) {
  using namespace veldrin::testing;
  if (argc < 2) return 2;
  std::string role = argv[1];
  veldrin::host::gtk::GtkApp* app = launch_test_app();
  if (app == nullptr) return 3;

  std::optional<veldrin::Json> answer;
  if (role == "write" && argc == 3) {
    answer = evaluate(*app, "localStorage.setItem('veldrin.restart-check', " +
                                veldrin::Json(argv[2]).dump() + "); return true;");
  } else if (role == "read") {
    answer = evaluate(*app, "return localStorage.getItem('veldrin.restart-check');");
  }
  if (!answer) return 4;
  std::printf("stored=%s\n", answer->dump().c_str());

  evaluate(*app, "window.__VELDRIN_HOST__.invoke('desktop_quit'); return true;");
  if (!run_until([&] { return app->exit_status().has_value(); })) return 5;
  app->end_process(*app->exit_status());
}
