/*
 * Runs a loopback TLS update server and builds UpdaterDependencies aimed at it. The endpoint
 * template points at the server, trust is pinned to the server's own CA as PEM, and the public key
 * comes from a minisign key pair made for each test. Installer starts go to a recorder, so no real
 * process starts. Each test gets a fresh temporary folder, which the destructor removes after
 * stopping the server.
 */
#pragma once
// A loopback update server with a key pair made at test time, and the updater's
// dependencies pointed at it.

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "minisign_signer.h"
#include "support/fake_app.h"
#include "support/recording_installer_start.h"
#include "support/tls_server.h"
#include "updater/launcher_updater.h"

namespace veldrin::updater::testing {

// This is the path the endpoint template in dependencies() expands to for version 0.1.7 on x86_64,
// so tests can serve their manifest at it.
inline constexpr const char* kCheckPath = "/api/launcher/update/windows/x86_64/0.1.7";

class UpdateServerTest : public ::testing::Test {
 protected:
  UpdateServerTest() {
    std::string folder =
        (std::filesystem::temp_directory_path() / "veldrin-update-XXXXXX").string();
    // mkdtemp replaces the XXXXXX suffix in place in folder's buffer; if no folder can be made,
    // the test process aborts.
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    temp_root = folder;
  }
  ~UpdateServerTest() override {
    // The server stops before the folder is removed; errors from removal are discarded so teardown
    // cannot throw.
    server.stop();
    std::error_code ignored;
    std::filesystem::remove_all(temp_root, ignored);
  }

  UpdaterDependencies dependencies() {
    UpdaterDependencies d;
    d.public_key = keys.public_key_text();
    d.endpoint = server.url("/api/launcher/update/windows/{{arch}}/{{current_version}}");
    d.current_version = "0.1.7";
    d.bundle_type = "unknown";
    d.trust = {platform::HttpsTrust::Kind::kPem, server.ca_pem()};
    // Every environment lookup reports the variable as unset, so the host's real environment
    // cannot steer the updater.
    d.environment = [](std::string_view) { return std::optional<std::string>{}; };
    d.check_time_limit = std::chrono::seconds(5);
    d.install_check_time_limit = std::chrono::seconds(5);
    d.installer_start = &installer;
    d.temp_root = temp_root;
    d.launcher_arguments = [] { return std::vector<std::string>{"--flag", "a b"}; };
    return d;
  }

  static std::string manifest(const std::string& version, const std::string& url,
                              const std::string& signature) {
    return Json{{"version", version}, {"url", url}, {"signature", signature}}.dump();
  }

  veldrin::testing::TlsServer server;
  veldrin::testing::FakeApp app;
  // Members are built in declaration order, so app already exists when managed_state takes the
  // updater from it.
  std::shared_ptr<LauncherUpdater> updater = host::managed_state<LauncherUpdater>(app);
  MinisignKeyPair keys;
  veldrin::testing::RecordingInstallerStart installer;
  std::filesystem::path temp_root;
};

}  // namespace veldrin::updater::testing
