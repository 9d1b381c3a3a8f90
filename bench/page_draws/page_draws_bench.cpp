// bench/page_draws/run's helper:
//   page_draws_bench <rounds> draws|states|both [css ...]
// With the local web API already on the test build's port, it starts the automation launcher, signs
// in and opens the game page. Then, for each round and each style variant in turn (the page
// as built, then each css given, added as a style sheet), it hands the game page's own
// progress handler the reports of an install (through the same delivery function the host
// calls) and reads the web process's CPU from /proc: per progress draw within one state, and
// per state change (DOWNLOADING, VERIFYING, INSTALLING, READY with its re-query), each after
// the idle page's cost over as long.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "launcher_session.h"
#include "signed_in.h"
#include "web_process.h"
#include "webdriver_client.h"

namespace veldrin::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

using bench::web_process_cpu;
using Cpu = bench::WebProcessCpu;

// Runs the page-side steps: arguments are the mode, the progress handler and the count.
// "idle" waits as long as "draws" takes; "draws" hands `count` DOWNLOADING reports 250 ms
// apart (each past the page's drawing interval, so each is drawn); "states" hands one
// install's states 600 ms apart.
constexpr const char* kSteps = R"JS(
const [mode, handler, count] = arguments;
const done = arguments[arguments.length - 1];
const total = 1073741824;
const report = (state, bytes) => JSON.stringify({
  operation: 'INSTALL', state, bytesDownloaded: bytes, totalBytes: total,
  bytesPerSecond: 100000000, etaSeconds: 5, message: null, error: null });
const deliver = (text) => window.__VELDRIN_HOST__.__deliver(
  JSON.stringify([['game-download-progress', text, [[1, handler]]]]));
const steps = [];
if (mode === 'draws') {
  for (let i = 0; i < count; i++) steps.push(() => deliver(report('DOWNLOADING', (i + 1) * 4194304 * 3)));
} else if (mode === 'states') {
  for (let i = 0; i < count; i++) {
    for (const state of ['DOWNLOADING', 'VERIFYING', 'INSTALLING', 'READY']) {
      steps.push(() => deliver(report(state, state === 'DOWNLOADING' ? 4194304 : total)));
    }
  }
} else {
  for (let i = 0; i < count; i++) steps.push(() => {});
}
const gap = mode === 'states' ? 600 : 250;
let next = 0;
const tick = () => {
  if (next < steps.length) { steps[next++](); setTimeout(tick, gap); return; }
  setTimeout(() => done(document.querySelector('.game-page')?.dataset.shownState ?? ''), 400);
};
tick();
)JS";

Json run(const Session& session, const std::string& script, Json args, bool async = false) {
  Json body = {{"script", script}, {"args", std::move(args)}};
  return session.command("POST", async ? "/execute/async" : "/execute/sync", &body).body["value"];
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int bench(int rounds, const std::string& which, const std::vector<std::string>& variants) {
  std::optional<bench::SignedIn> started = bench::start_signed_in();
  if (!started) return 1;
  Driver& driver = *started->driver;
  Session* session = &started->session;
  // The game page subscribes to progress first when it opens: its handler is the next number
  // the bridge hands out after this one.
  const int probe =
      run(*session, "return window.__VELDRIN_HOST__.registerCallback(() => {});", Json::array())
          .get<int>();
  session->click(session->find_xpath(
      "//nav[@aria-label='Main navigation']//button[normalize-space(.)='Game']"));
  if (session
          ->wait_for_xpath("//div[@class='game-page']//button[normalize-space(.)='Choose "
                           "location & install']",
                           seconds(30))
          .empty()) {
    std::fprintf(stderr, "no game page:\n%s\n", session->page_text().c_str());
    return 1;
  }
  std::this_thread::sleep_for(seconds(2));
  const int handler = probe + 1;
  const int launcher = driver.launcher_pid();
  constexpr int kDraws = 47;
  constexpr int kCycles = 3;

  auto measure = [&](const char* mode, int count) {
    const Cpu before = web_process_cpu(launcher);
    Json shown = run(*session, kSteps, Json::array({mode, handler, count}), true);
    const Cpu after = web_process_cpu(launcher);
    const Cpu cpu = {after.total_ms - before.total_ms, after.main_ms - before.main_ms};
    std::this_thread::sleep_for(milliseconds(1500));
    return std::make_pair(cpu, shown.is_string() ? shown.get<std::string>() : "");
  };

  // One report first: the page must show it, or the handler found is not the page's.
  if (std::string shown = measure("draws", 1).second; shown != "DOWNLOADING") {
    std::fprintf(stderr, "the page shows %s after a report, not DOWNLOADING\n", shown.c_str());
    return 1;
  }
  measure("states", 1);

  std::vector<std::string> all = {""};
  all.insert(all.end(), variants.begin(), variants.end());
  std::map<size_t, std::vector<double>> per_draw, per_state, main_draw, main_state;
  for (int round = 0; round < rounds; ++round) {
    for (size_t v = 0; v < all.size(); ++v) {
      run(*session,
          "let s = document.getElementById('bench-variant');"
          "if (!s) { s = document.createElement('style'); s.id = 'bench-variant';"
          "  document.head.appendChild(s); }"
          "s.textContent = arguments[0];",
          Json::array({all[v]}));
      std::this_thread::sleep_for(milliseconds(1500));
      Cpu idle_cpu, draws_cpu, idle_states, states_cpu;
      std::string after;
      if (which != "states") {
        idle_cpu = measure("idle", kDraws + 1).first;
        // The first report after the card's own state is a state change: drawn, not counted.
        auto [cpu, shown] = measure("draws", kDraws + 1);
        draws_cpu = cpu;
        if (shown != "DOWNLOADING") {
          std::fprintf(stderr, "the page shows %s after the reports, not DOWNLOADING\n",
                       shown.c_str());
          return 1;
        }
      }
      if (which != "draws") {
        idle_states = measure("idle", kCycles * 4 * 600 / 250).first;
        std::tie(states_cpu, after) = measure("states", kCycles);
      }
      std::printf(
          "round %d variant %zu: idle %.1f ms (main %.1f), %d draws %.1f ms (main %.1f), "
          "states %.1f ms (main %.1f; idle %.1f, main %.1f), ends %s\n",
          round + 1, v, idle_cpu.total_ms, idle_cpu.main_ms, kDraws + 1, draws_cpu.total_ms,
          draws_cpu.main_ms, states_cpu.total_ms, states_cpu.main_ms, idle_states.total_ms,
          idle_states.main_ms, after.c_str());
      per_draw[v].push_back((draws_cpu.total_ms - idle_cpu.total_ms) / (kDraws + 1));
      per_state[v].push_back((states_cpu.total_ms - idle_states.total_ms) / (4 * kCycles));
      main_draw[v].push_back((draws_cpu.main_ms - idle_cpu.main_ms) / (kDraws + 1));
      main_state[v].push_back((states_cpu.main_ms - idle_states.main_ms) / (4 * kCycles));
    }
  }
  session->end();
  driver.stop();
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  for (size_t v = 0; v < all.size(); ++v) {
    std::printf("variant %zu %s\n", v, v == 0 ? "(the page as built)" : all[v].c_str());
    if (which != "states") {
      std::printf("  per draw: %.2f ms, main thread %.2f ms (medians of %d)   load %s %s %s\n",
                  median(per_draw[v]), median(main_draw[v]), rounds, one.c_str(), five.c_str(),
                  fifteen.c_str());
    }
    if (which != "draws") {
      std::printf(
          "  per state change: %.1f ms, main thread %.1f ms (medians of %d)   load %s %s %s\n",
          median(per_state[v]), median(main_state[v]), rounds, one.c_str(), five.c_str(),
          fifteen.c_str());
    }
  }
  return 0;
}

}  // namespace
}  // namespace veldrin::e2e

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: page_draws_bench <rounds> draws|states|both [css ...]\n");
    return 2;
  }
  return veldrin::e2e::bench(std::atoi(argv[1]), argv[2],
                             std::vector<std::string>(argv + 3, argv + argc));
}
