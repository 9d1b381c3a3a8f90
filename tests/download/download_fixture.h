/*
 * Gives each test a fresh manager kept as the app's managed state, dependencies copied from the
 * defaults but trusting only the test server's CA, and a data folder and game folder under one
 * temporary root. A test calls publish to serve a zip and fill release, starts a run, then calls
 * final_report, which polls the manager until it is idle before checking what the HookedApp
 * recorded. Tests that loop over cases clear app.events between runs so that final_report sees one
 * run only. Teardown cancels any run and waits for it to end before the server is stopped.
 */
#pragma once
// A run against the loopback TLS server: a temporary root holding the game folder and the
// data folder, a recording host, and helpers to wait for the run's end and read its reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "download/download_dependencies.h"
#include "download/download_manager.h"
#include "filesystem/digest.h"
#include "support/fake_app.h"
#include "support/read_file.h"
#include "support/tls_server.h"
#include "support/zip_writer.h"

namespace veldrin::download {

namespace fs = std::filesystem;

// A FakeApp that also lets a test act on each report as the task sends it.
struct HookedApp : testing::FakeApp {
  // Called after the report has been recorded, so a hook that calls reports() already sees the
  // report it was given.
  std::function<void(const Json&)> on_progress;
  void emit(std::string_view event, std::string payload) override {
    // Parsed before the payload is moved into the base recorder, since the string is not usable
    // afterwards.
    Json parsed = Json::parse(payload);
    testing::FakeApp::emit(event, std::move(payload));
    if (on_progress) on_progress(parsed);
  }
  // Parses every recorded event in order; an event under any other name fails the test but is
  // still returned.
  std::vector<Json> reports() {
    std::vector<Json> all;
    for (const auto& [event, payload] : recorded_events()) {
      EXPECT_EQ(event, "game-download-progress");
      all.push_back(Json::parse(payload));
    }
    return all;
  }
};

class TemporaryFolder {
 public:
  // The random suffix keeps parallel test processes apart, and canonical resolves a symlinked temp
  // directory so string comparisons with paths the code resolves still match.
  TemporaryFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("veldrin-download-test-" + std::to_string(random()));
    fs::create_directories(path_);
    path_ = fs::canonical(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    // Gives the owner full access to the root before removal so a test that takes permissions away
    // cannot block cleanup; errors are ignored so the destructor never throws.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Names directly in folder, sorted.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload makes a missing or unreadable folder yield an empty list instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using testing::read_file;

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    manager = host::managed_state<DownloadManager>(app);
    // Dereferenced without a check, so the default dependencies must be available on the test
    // machine.
    dependencies = *default_download_dependencies();
    // Trusts the loopback server's own CA in PEM form; tests that clear this field see the
    // certificate refused.
    dependencies.trust = {platform::HttpsTrust::Kind::kPem, server.ca_pem()};
    dependencies.data_folder = root.path() / "data";
    game_folder = root.path() / "Game";
  }

  ~DownloadTest() override {
    (void)cancel_download(*manager);
    // Waits for the run to end before the server stops and the root is removed.
    wait_until_idle();
    server.stop();
  }

  // Serves the archive built from entries at /game.zip and describes it as the release.
  void publish(const std::vector<testing::ZipEntry>& entries,
               const std::string& executable = "bin/game") {
    // The body is built in memory for serving, and a file is written only so sha256_file can take
    // the published digest; the two agree only if write_zip writes the same bytes as build_zip.
    archive = testing::build_zip(entries);
    fs::path file = root.path() / "published.zip";
    testing::write_zip(file, entries);
    release = {"1.2.3", server.url("/game.zip"), archive.size(), *filesystem::sha256_file(file),
               executable};
    fs::remove(file);
    server.respond(testing::simple_response(200, archive));
  }

  static testing::ZipEntry entry(std::string name, std::string data, bool deflate = true) {
    testing::ZipEntry spec;
    spec.name = std::move(name);
    spec.data = std::move(data);
    spec.deflate = deflate;
    return spec;
  }

  // The directory entry is stored, and the 5000 repeated bytes make deflate shrink the readme; the
  // marker lets a test tell one published version from another.
  static std::vector<testing::ZipEntry> game_entries(const std::string& marker = "v1") {
    return {entry("bin/", "", false), entry("bin/game", "#!/bin/sh\necho " + marker + "\n"),
            entry("data/readme.txt", std::string(5000, 'r') + marker)};
  }

  void wait_until_idle() {
    // Polls every 5 ms for up to 30 seconds; an error from is_download_active counts as still
    // busy, and a timeout records a failure without stopping the test.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      Result<bool> active = is_download_active(*manager);
      if (active && !*active) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the run did not end";
  }

  // Every report has the eight keys in order, exactly one final report ends the run, and
  // it is returned.
  Json final_report() {
    // Waits first, so every report of the run has been recorded.
    wait_until_idle();
    std::vector<Json> reports = app.reports();
    static const std::vector<std::string> kKeys = {
        "operation",      "state",      "bytesDownloaded", "totalBytes",
        "bytesPerSecond", "etaSeconds", "message",         "error"};
    int finals = 0;
    for (const Json& report : reports) {
      std::vector<std::string> keys;
      // Keys are read in stored order, so the test also checks the order the payload was written
      // in.
      for (const auto& item : report.items()) keys.push_back(item.key());
      EXPECT_EQ(keys, kKeys) << report.dump();
      const std::string state = report["state"];
      if (state == "READY" || state == "CANCELLED" || state == "FAILED") ++finals;
    }
    EXPECT_EQ(finals, 1);
    // With no reports there is nothing to check, so the caller gets an empty Json.
    if (reports.empty()) return Json();
    return reports.back();
  }

  std::vector<std::string> states() {
    std::vector<std::string> all;
    for (const Json& report : app.reports()) all.push_back(report["state"]);
    return all;
  }

  // Nothing of the run is left beside the game folder.
  void expect_no_leftovers() {
    // Checks only direct children of the root, for the two temporary-name prefixes used by the
    // download file and the staging folder.
    for (const std::string& name : names_in(root.path())) {
      EXPECT_FALSE(name.starts_with(".veldrin-download-")) << name;
      EXPECT_FALSE(name.starts_with(".veldrin-install-")) << name;
    }
  }

  testing::TlsServer server;
  HookedApp app;
  std::shared_ptr<DownloadManager> manager;
  TemporaryFolder root;
  DownloadDependencies dependencies;
  fs::path game_folder;
  std::string archive;
  installation::RemoteGameVersion release;
};

}  // namespace veldrin::download
