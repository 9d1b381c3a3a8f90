// bench/install/run's "through the page" helper:
//   install_page_bench <folder>
// With the local web API already on the test build's port publishing the archive, it starts the
// automation launcher, signs in, and installs from the game page into <folder> (typed into
// the real folder dialog). It prints the install's wall time as the page saw it, the web
// process's CPU time during the install beside the same time of the idle page under the same
// polling, the progress events the page received, the web process's CPU per report and share
// of the task's time after the idle cost, and the in-page round trip of launcher_health, asked
// about four times a second while the install runs (and while the idle cost is measured).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "launcher_page.h"
#include "signed_in.h"
#include "web_process.h"
#include "webdriver_client.h"
#include "x_desktop.h"

namespace veldrin::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

Json run(const Session& session, const std::string& script, bool async = false,
         Json args = Json::array()) {
  Json body = {{"script", script}, {"args", std::move(args)}};
  return session.command("POST", async ? "/execute/async" : "/execute/sync", &body).body["value"];
}

// One in-page round trip of launcher_health, and the shown state after it.
constexpr const char* kInstall =
    "//div[@class='game-page']//button[normalize-space(.)='Choose location & install']";

constexpr const char* kHealthRoundTrip =
    "const done = arguments[arguments.length - 1];"
    "const start = performance.now();"
    "const shown = () => document.querySelector('.game-page').dataset.shownState;"
    "window.__VELDRIN_HOST__.invoke('launcher_health')"
    "  .then(() => done({ms: performance.now() - start, shown: shown()}),"
    "        () => done({ms: -1, shown: shown()}));";

// One in-page round trip of launcher_health and the shown state, then a quarter second.
Json poll(const Session& session) {
  Json answer = run(session, kHealthRoundTrip, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  return answer;
}

// The 1, 5 and 15 minute load averages, printed beside each figure.
std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int bench(const std::string& folder) {
  std::optional<bench::SignedIn> started = bench::start_signed_in();
  if (!started) return 1;
  Driver& driver = *started->driver;
  Session* session = &started->session;
  session->click(session->find_xpath(
      "//nav[@aria-label='Main navigation']//button[normalize-space(.)='Game']"));
  if (session->wait_for_xpath(kInstall, seconds(30)).empty()) {
    std::fprintf(stderr, "no install button:\n%s\n", session->page_text().c_str());
    return 1;
  }
  // The page's own subscription stays the page's; this one only counts what arrives.
  run(*session,
      "window.__events = 0;"
      "window.__VELDRIN_HOST__.listen('game-download-progress', () => { window.__events++; });");
  const int launcher = driver.launcher_pid();

  // Found again, and again while the page still draws the card anew (its installation check
  // may still be finishing): a button replaced between the find and the click takes no click.
  bool clicked = false;
  for (int attempt = 0; attempt < 10 && !clicked; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clicked = session->click(session->find_xpath(kInstall));
  }
  if (!clicked) {
    std::fprintf(stderr, "the install button took no click:\n%s\n", session->page_text().c_str());
    return 1;
  }
  TopWindow dialog = wait_for_window_titled("Choose Veldrin installation folder", seconds(15));
  // A leading "/" opens the dialog's location entry; keys typed before it shows are lost.
  if (dialog.id == 0 || !type_into(dialog, "/")) {
    std::fprintf(stderr,
                 dialog.id == 0 ? "no folder dialog\n" : "the folder dialog took no focus\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  type_into(dialog, folder.substr(1));
  const bench::WebProcessCpu at_start = bench::web_process_cpu(launcher);
  const auto threads_at_start = bench::web_process_threads(launcher);
  const auto start = Clock::now();
  press_key(dialog, "Return");

  std::vector<double> health;
  std::string shown;
  // Asked a few times a second: each WebDriver script costs the web process time too, so the
  // idle page is measured under the very same polling.
  for (;;) {
    Json answer = poll(*session);
    if (answer["ms"].is_number() && answer["ms"].get<double>() >= 0) {
      health.push_back(answer["ms"].get<double>());
    }
    shown = answer["shown"].is_string() ? answer["shown"].get<std::string>() : "";
    if (shown == "READY" || shown == "FAILED" || shown == "CANCELLED" || shown == "BROKEN") break;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const bench::WebProcessCpu at_end = bench::web_process_cpu(launcher);
  const auto threads_at_end = bench::web_process_threads(launcher);
  const double cpu = (at_end.total_ms - at_start.total_ms) / 1000.0;
  const double main_ms = at_end.main_ms - at_start.main_ms;
  const int events = run(*session, "return window.__events;").get<int>();

  // The idle page's own cost (spinners, timers, the polling itself) over as long, once the
  // final state is drawn and the page has settled.
  std::this_thread::sleep_for(seconds(2));
  const bench::WebProcessCpu idle_at_start = bench::web_process_cpu(launcher);
  const auto idle_threads_at_start = bench::web_process_threads(launcher);
  const auto idle_start = Clock::now();
  while (Clock::now() - idle_start < std::chrono::duration<double>(wall)) poll(*session);
  const double idle_wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
  const bench::WebProcessCpu idle_at_end = bench::web_process_cpu(launcher);
  const auto idle_threads_at_end = bench::web_process_threads(launcher);
  const double idle_cpu =
      (idle_at_end.total_ms - idle_at_start.total_ms) / 1000.0 * wall / idle_wall;
  const double idle_main_ms = (idle_at_end.main_ms - idle_at_start.main_ms) * wall / idle_wall;
  save_launcher_window(driver, *session, "install-bench-end.png");
  session->end();
  driver.stop();

  std::sort(health.begin(), health.end());
  const double page_cpu = std::max(0.0, cpu - idle_cpu);
  const double per_report_ms = events > 0 ? 1000.0 * page_cpu / events : 0.0;
  const double share = 100.0 * page_cpu / wall;
  const std::string load = load_average();
  std::printf("page final state: %s\n", shown.c_str());
  std::printf("page wall (Enter in the dialog to the final state): %.2f s\n", wall);
  std::printf("progress events received by the page: %d\n", events);
  std::printf(
      "web process CPU during the install: %.2f s, the idle page under the same polling over "
      "as long: %.2f s\n",
      cpu, idle_cpu);
  // The main thread's share is read in nanoseconds, so it shows small changes that the whole
  // process's clock ticks blur.
  const double page_main_ms = std::max(0.0, main_ms - idle_main_ms);
  std::printf(
      "of which its main thread: %.0f ms, idle %.0f ms; after the idle cost %.0f ms, %.2f ms a "
      "report\n",
      main_ms, idle_main_ms, page_main_ms, events > 0 ? page_main_ms / events : 0.0);
  // Which threads the install kept busy: the main one draws and runs the page, the others
  // compile its scripts, collect its garbage and take the host's messages.
  // A thread missing from a reading had not started yet (or had ended): it counts as 0 there.
  const auto spent = [](const std::map<std::string, double>& later,
                        const std::map<std::string, double>& earlier, const std::string& name) {
    const auto value = [&name](const std::map<std::string, double>& reading) {
      const auto found = reading.find(name);
      return found == reading.end() ? 0.0 : found->second;
    };
    return later.count(name) == 0 ? 0.0 : value(later) - value(earlier);
  };
  std::printf("its threads, install vs idle over as long (ms):");
  for (const auto& thread : threads_at_end) {
    const std::string& name = thread.first;
    const double busy = spent(threads_at_end, threads_at_start, name);
    const double idle = spent(idle_threads_at_end, idle_threads_at_start, name) * wall / idle_wall;
    if (busy >= 1.0 || idle >= 1.0) std::printf("  %s %.0f/%.0f", name.c_str(), busy, idle);
  }
  std::printf("\n");
  std::printf("web process CPU per progress report: %.2f ms (target <= 1.5 ms)   load %s\n",
              per_report_ms, load.c_str());
  std::printf(
      "page share of the task's time: %.1f %% (%.1f %% with the idle page's own cost)"
      " (target <= 5 %%)   load %s\n",
      share, 100.0 * cpu / wall, load.c_str());
  if (!health.empty()) {
    std::printf(
        "launcher_health during the install: %zu answers, median %.1f ms, max %.1f ms"
        " (target < 50 ms)\n",
        health.size(), health[health.size() / 2], health.back());
  }
  // For scripts that set runs side by side.
  std::printf(
      "figure cpu_per_report_ms %.3f\nfigure page_share_percent %.2f\nfigure events %d\n"
      "figure main_thread_ms %.1f\n",
      per_report_ms, share, events, page_main_ms);
  return shown == "READY" ? 0 : 1;
}

}  // namespace
}  // namespace veldrin::e2e

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: install_page_bench <empty folder>\n");
    return 2;
  }
  return veldrin::e2e::bench(argv[1]);
}
