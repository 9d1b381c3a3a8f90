// The launcher's and its web process's private memory before and after the hostile calls;
// see run.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "hostile_calls.h"
#include "launcher_page.h"
#include "local_api_process.h"
#include "support/private_bus.h"
#include "support/processes.h"
#include "webdriver_client.h"

namespace {

namespace fs = std::filesystem;
using namespace veldrin::e2e;
using veldrin::Json;

// Drops the page's garbage: JavaScriptCore collects under allocation pressure.
constexpr const char* kCollect = R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  for (let round = 0; round < 5; round++) {
    let junk = [];
    for (let i = 0; i < 64; i++) junk.push(new Array(1 << 12).fill(i));
    junk = null;
    await new Promise((r) => setTimeout(r, 200));
  }
  done(true);
})();
)JS";

// The launcher's web process: a WebKitWebProcess that descends from it (the sandbox stands
// between them); 0 when there is none.
int web_process_of(int launcher) {
  // Walks the launcher's descendants in the order descendants gives and takes the first whose name
  // starts with these 15 characters; rfind from position 0 is a prefix test.
  for (const veldrin::testing::ProcessEntry& process : veldrin::testing::descendants(launcher)) {
    if (process.name.rfind("WebKitWebProces", 0) == 0) return process.pid;
  }
  // With no match, private_kib(0) then opens /proc/0/smaps_rollup, which does not exist, so the
  // web figure reads 0.
  return 0;
}

// Private_Clean + Private_Dirty in KiB; 0 when unreadable.
long private_kib(int pid) {
  // If the file cannot be opened, getline fails at once and total stays 0.
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  long total = 0;
  for (std::string line; std::getline(rollup, line);) {
    std::istringstream fields(line);
    std::string key;
    long value = 0;
    // Only lines with a numeric second field count. For example, "Private_Clean: 120 kB" and
    // "Private_Dirty: 3400 kB" add up to 3520.
    if (fields >> key >> value && (key == "Private_Clean:" || key == "Private_Dirty:")) {
      total += value;
    }
  }
  return total;
}

// Both figures are in KiB, and 0 means unreadable.
struct Memory {
  long launcher = 0;
  long web = 0;
};

// Waits, drops the page's garbage, and waits again. The pid of the web process is looked up fresh
// on each call, so a replaced web process is read under its current pid.
Memory settled_memory(const Session& session, int launcher) {
  std::this_thread::sleep_for(std::chrono::seconds(5));
  run_async(session, kCollect);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  return {private_kib(launcher), private_kib(web_process_of(launcher))};
}

// The change is relative to before. For example, 200000 -> 210000 KiB prints +5.0 %.
void print(const char* what, long before, long after) {
  std::printf("%s private memory: %ld KiB -> %ld KiB (%+.1f %%; target within 10 %%)\n", what,
              before, after, 100.0 * static_cast<double>(after - before) / before);
}

}  // namespace

int main() {
  std::string error;
  if (std::string missing = missing_desktop(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  if (!veldrin::testing::start_private_keyring(&error)) {
    std::fprintf(stderr, "keyring: %s\n", error.c_str());
    return 1;
  }
  LocalApiProcess api(VELDRIN_SOURCE_DIR, veldrin::e2e::kApiPort,
                      {"--demo-release", VELDRIN_DEMO_RELEASE_JSON},
                      {demo_files_port(VELDRIN_DEMO_RELEASE_JSON)});
  if (!api.failure().empty()) {
    std::fprintf(stderr, "%s\n", api.failure().c_str());
    return 1;
  }
  std::ifstream release_file(VELDRIN_DEMO_RELEASE_JSON);
  // Parsed without exceptions. The "game" entry is what the hostile cases and the flood use.
  const Json release = Json::parse(release_file, nullptr, false)["game"];
  std::string folder = (fs::temp_directory_path() / "veldrin-hostile-bench-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in folder's own buffer, so folder then names the created
  // directory.
  if (mkdtemp(folder.data()) == nullptr) return 1;

  Driver driver;
  std::optional<Session> session;
  if (driver.ready()) session = Session::start(driver, &error);
  if (!session) {
    std::fprintf(stderr, "no WebDriver session: %s\n", error.c_str());
    return 1;
  }
  // The WebDriver script timeout is 300000 ms, which is five minutes, so the long asynchronous
  // scripts are not cut off.
  Json timeouts = {{"script", 300000}};
  session->command("POST", "/timeouts", &timeouts);
  // The sign-in field shows the page has loaded before the baseline is taken.
  session->wait_for_css("input[name='identifier']", std::chrono::seconds(30));
  const int launcher = driver.launcher_pid();
  const Memory before = settled_memory(*session, launcher);

  run_hostile_cases(*session, release);
  run_calls_in_flight(*session);
  // Sends 2000 events into folder/Veldrin.
  run_event_flood(*session, release, folder + "/Veldrin", 2000);

  const Memory after = settled_memory(*session, launcher);
  print("launcher", before.launcher, after.launcher);
  print("web process", before.web, after.web);
  // The session is ended before the temporary folder is removed.
  session->end();
  fs::remove_all(folder);
  return 0;
}
