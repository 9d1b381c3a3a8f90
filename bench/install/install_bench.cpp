// bench/install/run's helper. Modes:
//   make-tree <folder> <bytes> <shape>
//                                files for an archive of about bytes: "mixed" is half random
//                                data (to be stored) and half text (to be deflated) in files of
//                                256 and 512 KiB; "compressible" is nine tenths text, about
//                                4,000 files whatever the size
//   serve <archive> <port file> <ca file>
//                                serves the archive at /game.zip until standard input closes
//   task <url> <size> <sha256> <folder> <ca file>
//                                runs the launcher's install task and prints its phases
//                                (download, verify, extract, publish), its report count and
//                                its peak private memory

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "download/download_dependencies.h"
#include "download/download_manager.h"
#include "filesystem/check_point.h"
#include "host/app_handle.h"
#include "support/tls_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int make_tree(const fs::path& folder, std::uint64_t bytes, const std::string& shape) {
  if (shape != "mixed" && shape != "compressible") {
    std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
    return 2;
  }
  const bool mixed = shape == "mixed";
  constexpr std::uint64_t kFileBytes = 256 << 10;
  std::mt19937_64 random(42);
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string word;
    for (int length = 2 + static_cast<int>(random() % 9); length > 0; --length) {
      word += static_cast<char>('a' + random() % 26);
    }
    words.push_back(word);
  }
  // This text deflates to about 45%: 2.2 text bytes per archive byte of text.
  const std::uint64_t random_bytes = mixed ? bytes / 2 : bytes / 10;
  const std::uint64_t text_bytes = mixed ? bytes / 10 * 11 : bytes / 10 * 20;
  const std::uint64_t text_file_bytes =
      mixed ? kFileBytes * 2 : std::max<std::uint64_t>(text_bytes / 3750, 1);
  int files = 0;
  std::vector<std::uint64_t> block(kFileBytes / 8);
  for (std::uint64_t done = 0; done < random_bytes; done += kFileBytes, ++files) {
    fs::path file = folder / "data" / ("r" + std::to_string(files / 100)) /
                    ("blob" + std::to_string(files) + ".bin");
    fs::create_directories(file.parent_path());
    for (auto& word : block) word = random();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()),
               static_cast<std::streamsize>(std::min(kFileBytes, random_bytes - done)));
  }
  for (std::uint64_t done = 0; done < text_bytes; done += text_file_bytes, ++files) {
    fs::path file = folder / "text" / ("t" + std::to_string(files / 100)) /
                    ("page" + std::to_string(files) + ".txt");
    fs::create_directories(file.parent_path());
    std::string text;
    const std::uint64_t wanted = std::min(text_file_bytes, text_bytes - done);
    while (text.size() < wanted) {
      text += words[random() % words.size()];
      text += random() % 12 == 0 ? '\n' : ' ';
    }
    text.resize(wanted);
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::create_directories(folder / "bin");
  std::ofstream(folder / "bin" / "game") << "#!/bin/sh\necho game\n";
  std::printf("%d files\n", files + 1);
  return 0;
}

int serve(const std::string& archive, const fs::path& port_file, const fs::path& ca_file) {
  veldrin::testing::TlsServer server;
  server.respond({veldrin::testing::http_head(200, {}, fs::file_size(archive)),
                  {veldrin::testing::send_file(archive)}});
  std::ofstream(ca_file) << server.ca_pem();
  std::ofstream(port_file) << server.port() << "\n";
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

// The host as the task sees it: reports are timed and counted, nothing else.
struct BenchApp : veldrin::host::AppHandle {
  std::mutex mutex;
  std::vector<std::pair<std::string, Clock::time_point>> phases;  // each change of state
  std::uint64_t reports = 0, downloading_reports = 0;
  std::string last;
  veldrin::host::ManagedStates managed;

  BenchApp() { managed.add(std::make_shared<veldrin::download::DownloadManager>()); }
  veldrin::host::Window* get_main_window() override { return nullptr; }
  void emit(std::string_view, std::string payload) override {
    auto now = Clock::now();
    veldrin::Json report = veldrin::Json::parse(payload);
    std::lock_guard lock(mutex);
    ++reports;
    std::string state = report["state"];
    if (state == "DOWNLOADING") ++downloading_reports;
    if (phases.empty() || phases.back().first != state) phases.emplace_back(state, now);
    last = payload;
  }
  void exit(int) override {}
  const veldrin::host::ManagedStates& states() const override { return managed; }
};

// When the staged files had passed their checks and their publishing began.
std::atomic<std::int64_t> publish_began{0};
void note_check_point(veldrin::filesystem::CheckPoint point, const fs::path&) {
  if (point == veldrin::filesystem::CheckPoint::kBeforePublish) {
    publish_began = Clock::now().time_since_epoch().count();
  }
}

// Private (not shared) resident bytes of this process: its own heap, stacks and buffers.
std::uint64_t private_bytes() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string key;
  std::uint64_t kib = 0, total = 0;
  while (rollup >> key) {
    if (key == "Private_Clean:" || key == "Private_Dirty:") {
      rollup >> kib;
      total += kib;
    }
  }
  return total * 1024;
}

// Samples private_bytes every 20 ms until stopped and keeps the highest.
class PeakSampler {
 public:
  PeakSampler() : thread_([this] { sample(); }) {}
  ~PeakSampler() { stop(); }
  std::uint64_t stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  void sample() {
    while (!done_) {
      peak_ = std::max(peak_.load(), private_bytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::atomic<bool> done_{false};
  std::atomic<std::uint64_t> peak_{0};
  std::thread thread_;
};

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

int task(const std::string& url, std::uint64_t size, const std::string& sha256,
         const std::string& folder, const fs::path& ca_file) {
  BenchApp app;
  auto manager = veldrin::host::managed_state<veldrin::download::DownloadManager>(app);
  veldrin::download::DownloadDependencies dependencies =
      *veldrin::download::default_download_dependencies();
  std::ifstream ca(ca_file);
  dependencies.trust = {veldrin::platform::HttpsTrust::Kind::kPem,
                        std::string(std::istreambuf_iterator<char>(ca), {})};
  veldrin::installation::RemoteGameVersion release{"bench", url, size, sha256, "bin/game"};
  dependencies.data_folder = fs::path(folder).parent_path() / "bench-data";

  veldrin::filesystem::check_point_hook = note_check_point;
  const std::uint64_t private_before = private_bytes();
  PeakSampler sampler;
  const Clock::time_point start = Clock::now();
  veldrin::Status started =
      veldrin::download::start_install(app, manager, folder, release, dependencies);
  if (!started) {
    std::fprintf(stderr, "start refused: %s\n", started.error().c_str());
    return 1;
  }
  while (*veldrin::download::is_download_active(*manager)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const Clock::time_point end = Clock::now();
  const std::uint64_t private_peak = sampler.stop();

  std::lock_guard lock(app.mutex);
  auto at = [&](const char* state) {
    for (const auto& [name, time] : app.phases) {
      if (name == state) return time;
    }
    return end;
  };
  auto point = [&](const std::atomic<std::int64_t>& noted) {
    return noted ? Clock::time_point(Clock::duration(noted.load())) : end;
  };
  // Verify runs from the VERIFYING report to INSTALLING; extract from there to the staged
  // files' checks (staging folder, free space, the archive's removal and the flush to disk
  // included); publish to the end (moves, record).
  double download = seconds_between(at("DOWNLOADING"), at("VERIFYING"));
  double verify = seconds_between(at("VERIFYING"), at("INSTALLING"));
  double extract = seconds_between(at("INSTALLING"), point(publish_began));
  double publish = seconds_between(point(publish_began), end);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("task final report: %s\n", app.last.c_str());
  std::printf(
      "task phases: download %.2f s (%.0f MB/s), verify %.2f s, extract %.2f s, publish %.2f s\n",
      download, static_cast<double>(size) / 1e6 / download, verify, extract, publish);
  // The figure to set beside a plain download to a file: hashing runs beside the download, so
  // the last byte is hashed only once verification begins to compare.
  std::printf("task download phase (request to the last byte written and hashed): %.2f s\n",
              seconds_between(at("DOWNLOADING"), at("INSTALLING")));
  std::printf("task wall: %.2f s\n", seconds_between(start, end));
  // Reports per 100 MB are the reports per second the page would see at 100 MB/s.
  std::printf("task reports: %" PRIu64 " (%" PRIu64
              " while downloading: %.1f per second here, %.1f per 100 MB)\n",
              app.reports, app.downloading_reports,
              static_cast<double>(app.downloading_reports) / download,
              static_cast<double>(app.downloading_reports) * 1e8 / static_cast<double>(size));
  std::printf(
      "task peak private memory: %.1f MiB (%.1f MiB above the idle helper's); peak RSS "
      "%.1f MiB\n",
      static_cast<double>(private_peak) / 1048576.0,
      static_cast<double>(private_peak - std::min(private_peak, private_before)) / 1048576.0,
      static_cast<double>(usage.ru_maxrss) / 1024.0);
  return app.last.find("\"READY\"") == std::string::npos ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "make-tree") {
    return make_tree(args[1], std::stoull(args[2]), args[3]);
  }
  if (args.size() == 4 && args[0] == "serve") return serve(args[1], args[2], args[3]);
  if (args.size() == 6 && args[0] == "task") {
    return task(args[1], std::stoull(args[2]), args[3], args[4], args[5]);
  }
  std::fprintf(stderr, "usage: see the top of install_bench.cpp\n");
  return 2;
}
