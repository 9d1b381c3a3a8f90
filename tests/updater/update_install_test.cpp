/*
 * Runs install_launcher_update end to end against the local HTTPS server and the recording
 * installer of UpdateServerTest. An install checks for an update, downloads the offered file and
 * verifies its minisign signature. It unpacks the file if it is an archive, hands the setup
 * program or package to the installer starter and, on success, sets the app's exit status.
 * Progress goes out as launcher-update-progress events, DOWNLOADING then INSTALLING, with FAILED
 * last on failure; the in-progress flag refuses a second install while it is set. Each test shapes
 * the server through publish or a handler before it calls install.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/missing_network_library.h"
#include "support/read_file.h"
#include "support/zip_writer.h"
#include "update_server_fixture.h"

namespace veldrin::updater {
namespace {

using veldrin::testing::build_zip;
using veldrin::testing::http_head;
using veldrin::testing::pause_for;
using veldrin::testing::read_file;
using veldrin::testing::RecordedRequest;
using veldrin::testing::ScriptedResponse;
using veldrin::testing::send_bytes;
using veldrin::testing::simple_response;
using veldrin::testing::stall;

// The explicit length keeps the bytes after the embedded zero byte.
const std::string kSetup = std::string("MZ\x90\x00\x03 an NSIS setup program", 26);
// Both files are served from the same download URL, so the install can tell a setup program from a
// package only by content.
const std::string kPackage = std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 a package", 18);

class UpdateInstallTest : public testing::UpdateServerTest {
 protected:
  // The check offers 0.2.0 at /download/update, signed with the test key; the file is
  // answered by `file_response`.
  void publish(const std::string& file, std::optional<ScriptedResponse> file_response = {},
               std::optional<std::string> signature = {}) {
    // Unless a signature is given, the file is signed with the test key, so a default publish
    // verifies.
    std::string sig = signature ? *signature : keys.sign(file).text();
    std::string body = manifest("0.2.0", server.url("/download/update"), sig);
    ScriptedResponse download = file_response ? *file_response : simple_response(200, file);
    // Captures by copy because the handler runs on the server's thread after publish returns; the
    // check path gets the manifest and any other path gets the download.
    server.set_handler([=](const RecordedRequest& request) {
      if (request.request_line.find(testing::kCheckPath) != std::string::npos) {
        return simple_response(200, body);
      }
      return download;
    });
  }

  // Returns the install's final status; on success the app's exit status is set instead of the
  // process ending.
  Status install(const UpdaterDependencies& d) { return install_launcher_update(app, updater, d); }
  Status install() { return install(dependencies()); }

  std::vector<Json> events() {
    std::vector<Json> payloads;
    for (const auto& [name, payload] : app.recorded_events()) {
      // Every event of an install must carry this one name.
      EXPECT_EQ(name, "launcher-update-progress");
      payloads.push_back(Json::parse(payload));
    }
    return payloads;
  }
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const Json& event : events()) out.push_back(event["state"]);
    return out;
  }
  // Reads the flag that refuses a second install.
  bool in_progress() { return *is_update_in_progress(*updater); }

  // The failure path: FAILED last with the sentence, flag clear, no start, launcher kept.
  void expect_failed(const Status& outcome, const std::string& sentence) {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), sentence);
    auto payloads = events();
    ASSERT_FALSE(payloads.empty());
    // A failure event always resets downloadedBytes to 0 and totalBytes to null, whatever had been
    // downloaded.
    EXPECT_EQ(to_compact_text(payloads.back()),
              R"({"state":"FAILED","downloadedBytes":0,"totalBytes":null,"message":"Launcher )"
              R"(update failed safely; the current launcher remains available.","error":")" +
                  sentence + "\"}");
    EXPECT_FALSE(in_progress());
    // No exit status means the launcher keeps running.
    EXPECT_FALSE(app.exit_status);
  }
};

TEST_F(UpdateInstallTest, DownloadsVerifiesStartsTheSetupAndExits) {
  publish(kSetup);
  ASSERT_TRUE(install());

  auto payloads = events();
  ASSERT_GE(payloads.size(), 3u);
  // The first event goes out before any response head, so its total is null.
  EXPECT_EQ(to_compact_text(payloads.front()),
            R"({"state":"DOWNLOADING","downloadedBytes":0,"totalBytes":null,)"
            R"("message":"Downloading signed launcher update…","error":null})");
  // Middle events report progress with the Content-Length as total, and their message already
  // names verification.
  for (std::size_t i = 1; i + 1 < payloads.size(); ++i) {
    EXPECT_EQ(payloads[i]["state"], "DOWNLOADING");
    EXPECT_EQ(payloads[i]["totalBytes"], kSetup.size());
    EXPECT_EQ(payloads[i]["message"], "Verifying signed launcher update…");
  }
  // The last progress report has counted every byte.
  EXPECT_EQ(payloads[payloads.size() - 2]["downloadedBytes"], kSetup.size());
  EXPECT_EQ(to_compact_text(payloads.back()),
            R"({"state":"INSTALLING","downloadedBytes":0,"totalBytes":null,)"
            R"("message":"Installing verified launcher update…","error":null})");

  ASSERT_EQ(installer.launches.size(), 1u);
  std::filesystem::path program = installer.launches[0].program;
  // The setup program is named after the offered version.
  EXPECT_EQ(program.filename(), "Veldrin Launcher-0.2.0-installer.exe");
  std::filesystem::path folder = program.parent_path();
  EXPECT_EQ(folder.parent_path(), temp_root);
  std::string name = folder.filename().string();
  // The folder lies directly under temp_root and is named with the fixed prefix plus six
  // characters.
  ASSERT_EQ(name.size(), std::string("Veldrin Launcher-0.2.0-updater-").size() + 6);
  EXPECT_TRUE(name.starts_with("Veldrin Launcher-0.2.0-updater-"));
  struct stat info;
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  // lstat inspects the folder itself, which only its owner may enter.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(read_file(program), kSetup);
  // The launcher's own arguments follow /ARGS, with the argument holding a blank quoted.
  EXPECT_EQ(installer.launches[0].parameters, R"(/P /R /UPDATE /ARGS --flag "a b")");

  EXPECT_EQ(app.exit_status, 0);
  // The flag stays set on success, so no other install can begin while the process exits.
  EXPECT_TRUE(in_progress());  // the process is ending

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The second request fetches the manifest's download URL and asks for raw bytes.
  EXPECT_EQ(requests[1].request_line, "GET /download/update HTTP/1.1");
  std::vector<std::string> headers;
  for (const auto& [name, value] : requests[1].headers) headers.push_back(name + ": " + value);
  EXPECT_EQ(headers, (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.port()),
                                               "accept: application/octet-stream",
                                               "user-agent: veldrin-launcher/0.1.7"}));
}

TEST_F(UpdateInstallTest, TheCheckAndTheDownloadUseTheEnvironmentsProxy) {
  veldrin::testing::ConnectProxy proxy;
  publish(kSetup);
  UpdaterDependencies d = dependencies();
  // The proxy comes from the injected environment lookup, not from the process's real variables.
  d.environment = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "HTTPS_PROXY") return proxy.url();
    return std::nullopt;
  };
  ASSERT_TRUE(install(d));
  const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(server.port()) + " HTTP/1.1";
  // Check and download each open their own CONNECT tunnel through the proxy to the server.
  EXPECT_EQ(proxy.request_lines(), (std::vector<std::string>{tunnel, tunnel}));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(UpdateInstallTest, APackageIsHandedToTheMsiexecOfTheEnvironmentsSystemRoot) {
  publish(kPackage);
  UpdaterDependencies d = dependencies();
  d.install_mode = InstallMode::kQuiet;
  d.environment = [](std::string_view name) -> std::optional<std::string> {
    // SYSTEMROOT decides where msiexec is taken from.
    if (name == "SYSTEMROOT") return "D:\\Win";
    return std::nullopt;
  };
  ASSERT_TRUE(install(d));
  ASSERT_EQ(installer.launches.size(), 1u);
  EXPECT_EQ(installer.launches[0].program, "D:\\Win\\System32\\msiexec.exe");
  std::string parameters = installer.launches[0].parameters;
  std::size_t path_end = parameters.find(".msi\"");
  ASSERT_NE(path_end, std::string::npos);
  // The parameters start with /i and a quote, 4 characters, so the path runs from index 4 to just
  // past ".msi"; for `/i "C:\x.msi" ...` path_end is 8 and substr(4, 8) gives C:\x.msi.
  std::string path = parameters.substr(4, path_end + 4 - 4);
  EXPECT_EQ(read_file(path), kPackage);
  EXPECT_EQ(std::filesystem::path(path).filename(), "Veldrin Launcher-0.2.0-installer.msi");
  // Quiet mode passes /quiet /promptrestart, and inside the quoted LAUNCHAPPARGS value each quote
  // of the launcher's arguments is doubled.
  EXPECT_EQ(parameters, "/i \"" + path +
                            "\" /quiet /promptrestart AUTOLAUNCHAPP=True "
                            "LAUNCHAPPARGS=\"--flag \"\"a b\"\"\"");
}

TEST_F(UpdateInstallTest, AnArchiveStartsItsSetup) {
  // A text file and a folder entry sit beside the setup program in the archive.
  publish(build_zip({{.name = "readme.txt", .data = "read me"},
                     {.name = "docs/"},
                     {.name = "setup.exe", .data = kSetup}}));
  ASSERT_TRUE(install());
  ASSERT_EQ(installer.launches.size(), 1u);
  std::filesystem::path program = installer.launches[0].program;
  EXPECT_EQ(program.filename(), "setup.exe");
  EXPECT_EQ(read_file(program), kSetup);
  // Other entries are unpacked into the same folder as the setup program.
  EXPECT_EQ(read_file(program.parent_path() / "readme.txt"), "read me");
  EXPECT_EQ(installer.launches[0].parameters, R"(/P /R /UPDATE /ARGS --flag "a b")");
  EXPECT_EQ(app.exit_status, 0);
}

TEST_F(UpdateInstallTest, BrokenFilesFailAfterInstalling) {
  testing::MinisignKeyPair other;
  struct Case {
    const char* name;
    std::string file;
    std::optional<std::string> signature;
  };
  // Every case downloads fully and fails after INSTALLING was sent: a setup named with an
  // upper-case extension, an entry leaving its folder, an unknown file kind, and a signature by
  // another key or over other bytes.
  for (const Case& c : {
           Case{"upper-case extension",
                build_zip(
                    {{.name = "readme.txt", .data = "r"}, {.name = "setup.EXE", .data = kSetup}}),
                {}},
           Case{"archive leaving its folder",
                build_zip({{.name = "../setup.exe", .data = kSetup}}),
                {}},
           Case{"unknown kind", "#!/bin/sh\necho not an installer\n", {}},
           Case{"another key", kSetup, other.sign(kSetup).text()},
           Case{"file and signature differ", kSetup, keys.sign(kSetup + "x").text()},
       }) {
    // Clears the previous round's events, since expect_failed and states read the whole list.
    app.events.clear();
    publish(c.file, std::nullopt, c.signature);
    expect_failed(install(), "Launcher update verification or installation failed.");
    auto seen = states();
    EXPECT_EQ(seen.front(), "DOWNLOADING") << c.name;
    // The event before FAILED is INSTALLING, so verification and unpacking come after that event.
    EXPECT_EQ(seen[seen.size() - 2], "INSTALLING") << c.name;
    EXPECT_TRUE(installer.launches.empty()) << c.name;
  }
  // "../setup.exe" unpacked from a folder under temp_root would land here, so its absence shows
  // nothing was written outside that folder.
  EXPECT_FALSE(std::filesystem::exists(temp_root / "setup.exe"));
}

TEST_F(UpdateInstallTest, WithoutContentLengthTheTotalIsNull) {
  const std::string file = kSetup + std::string(5000, 'x');
  // A head without Content-Length and a 300 ms pause after 1000 bytes make progress arrive in at
  // least two reports.
  publish(file, ScriptedResponse{
                    http_head(200),
                    {send_bytes(file.substr(0, 1000)), pause_for(std::chrono::milliseconds(300)),
                     send_bytes(file.substr(1000))}});
  ASSERT_TRUE(install());
  auto payloads = events();
  ASSERT_GE(payloads.size(), 4u);  // first, at least two chunks, installing
  std::uint64_t last = 0;
  for (std::size_t i = 1; i + 1 < payloads.size(); ++i) {
    EXPECT_TRUE(payloads[i]["totalBytes"].is_null());
    // The count grows strictly from one report to the next.
    EXPECT_GT(payloads[i]["downloadedBytes"].get<std::uint64_t>(), last);
    last = payloads[i]["downloadedBytes"];
  }
  // The last report equals the whole file, kSetup plus 5000 bytes.
  EXPECT_EQ(last, file.size());
  // The started program holds every byte even though no length was announced.
  EXPECT_EQ(read_file(installer.launches.at(0).program), file);
}

TEST_F(UpdateInstallTest, DownloadFailuresFailWithoutInstalling) {
  const std::string big = kSetup + std::string(4000, 'x');
  struct Case {
    const char* name;
    ScriptedResponse response;
    std::uint64_t max_bytes;
  };
  for (const Case& c : {
           // 1u << 30 bytes is far above these files, so only the 404 or the stream cut short
           // after fewer than the promised 9999 bytes fails; the third case sets a 1000-byte limit
           // below the file's size.
           Case{"404", simple_response(404, "gone"), 1u << 30},
           Case{"cut short", ScriptedResponse{http_head(200, {}, 9999), {send_bytes(kSetup)}},
                1u << 30},
           Case{"over the byte limit", simple_response(200, big), 1000},
       }) {
    app.events.clear();
    publish(big, c.response);
    UpdaterDependencies d = dependencies();
    d.download_max_bytes = c.max_bytes;
    expect_failed(install(d), "Launcher update verification or installation failed.");
    auto seen = states();
    EXPECT_EQ(seen.front(), "DOWNLOADING") << c.name;
    // Download failures come before INSTALLING is ever sent.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "INSTALLING"), 0) << c.name;
  }
}

// The download redirects to itself 50 times and only then answers: the transfer follows ten
// redirects and fails at the eleventh, as it does in an endless loop.
TEST_F(UpdateInstallTest, ARedirectLoopFailsAfterTenRedirects) {
  const std::string body =
      manifest("0.2.0", server.url("/download/update"), keys.sign(kSetup).text());
  // Atomic because the handler bumps it on the server's thread while the test reads it.
  std::atomic<int> redirects = 0;
  server.set_handler([&](const RecordedRequest& request) {
    if (request.request_line.find(testing::kCheckPath) != std::string::npos) {
      return simple_response(200, body);
    }
    if (++redirects <= 50) {
      return simple_response(302, "", {{"Location", server.url("/download/update")}});
    }
    return simple_response(200, kSetup);
  });
  expect_failed(install(), "Launcher update verification or installation failed.");
  // The 50 redirects exceed the limit, so the final 200 answer is never reached.
  EXPECT_EQ(redirects, 11);  // the first request and the ten redirects followed
  EXPECT_TRUE(installer.launches.empty());
}

TEST_F(UpdateInstallTest, AStalledDownloadFailsAfterTheLowSpeedTime) {
  // Four bytes arrive, then the server sends nothing more.
  publish(kSetup, ScriptedResponse{http_head(200, {}, kSetup.size()),
                                   {send_bytes(kSetup.substr(0, 4)), stall()}});
  UpdaterDependencies d = dependencies();
  // Shortened so the stall fails after 1 s of too little progress.
  d.download_low_speed_time = std::chrono::seconds(1);
  expect_failed(install(d), "Launcher update verification or installation failed.");
}

TEST_F(UpdateInstallTest, FailuresBeforeTheDownload) {
  server.respond(simple_response(204, ""));
  // With no update the install fails before downloading, and FAILED is its only event.
  expect_failed(install(), "No launcher update is currently available.");
  EXPECT_EQ(states(), std::vector<std::string>{"FAILED"});

  app.events.clear();
  server.respond(simple_response(500, ""));
  // A failed check passes its own sentence through the install.
  expect_failed(install(), "Unable to check for launcher updates.");

  app.events.clear();
  UpdaterDependencies d = dependencies();
  d.public_key = "";
  // Settings are checked first, again with FAILED as the only event.
  expect_failed(install(d), "Launcher updates are not configured for this build.");
  EXPECT_EQ(states(), std::vector<std::string>{"FAILED"});

  app.events.clear();
  d = dependencies();
  d.endpoint = "http://127.0.0.1/{{current_version}}";
  expect_failed(install(d), "Launcher update configuration is invalid.");
}

// Without the network library the check and the install answer the sentence that names it,
// and the server is never asked.
TEST_F(UpdateInstallTest, WithoutTheNetworkLibraryNeitherTheCheckNorTheInstallAsks) {
  publish(kSetup);
  // missing makes the network library unavailable for the calls below, and its sentence is what
  // both calls must answer.
  veldrin::testing::MissingNetworkLibrary missing;
  Result<LauncherUpdateCheck> checked = check_launcher_update(dependencies());
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), missing.sentence);
  expect_failed(install(), missing.sentence);
  EXPECT_EQ(states(), std::vector<std::string>{"FAILED"});
  // Neither call reached the server.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(installer.launches.empty());
}

TEST_F(UpdateInstallTest, ASecondInstallIsRefusedWhileTheFirstIsHeld) {
  // The head arrives and then the stream stalls, holding the first install in its download.
  publish(kSetup, ScriptedResponse{http_head(200, {}, kSetup.size()), {stall()}});
  std::optional<Status> first;
  std::thread running([&] { first = install(); });
  // Waits up to 5 s for the first event, which shows the first install is under way.
  for (int i = 0; i < 500 && app.recorded_events().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(app.recorded_events().size(), 1u);
  EXPECT_TRUE(in_progress());

  Status second = install();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "A launcher update is already in progress.");
  // A refused second install emits no event and leaves the first one's flag set.
  EXPECT_EQ(app.recorded_events().size(), 1u);  // no event of its own
  EXPECT_TRUE(in_progress());

  // A game download begun meanwhile does not change the answer to a second install.
  auto downloads = host::managed_state<download::DownloadManager>(app);
  {
    std::lock_guard lock(downloads->mutex);
    // Set under the manager's lock, as a game download would set it.
    downloads->active = true;
  }
  // The in-progress refusal takes precedence over the game-download refusal.
  Status third = install();
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), "A launcher update is already in progress.");
  EXPECT_EQ(app.recorded_events().size(), 1u);
  EXPECT_TRUE(in_progress());

  // Stopping the server ends the stall, so the first install fails and its thread can be joined.
  server.stop();  // ends the stalled download
  running.join();
  expect_failed(*first, "Launcher update verification or installation failed.");
}

TEST_F(UpdateInstallTest, RefusedDuringAGameDownload) {
  publish(kSetup);
  auto downloads = host::managed_state<download::DownloadManager>(app);
  // A game download already active refuses the install before any request, event or flag.
  downloads->active = true;
  Status outcome = install();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "Wait for the game download to finish before updating the launcher.");
  EXPECT_TRUE(app.recorded_events().empty());
  EXPECT_FALSE(in_progress());
  EXPECT_TRUE(server.requests().empty());
}

// A game download or repair begun while the update downloads would be cut by the exit.
TEST_F(UpdateInstallTest, AGameDownloadBegunMeanwhileStopsTheStart) {
  // A 500 ms pause after four bytes leaves time to mark a game download active mid-download.
  publish(kSetup, ScriptedResponse{
                      http_head(200, {}, kSetup.size()),
                      {send_bytes(kSetup.substr(0, 4)), pause_for(std::chrono::milliseconds(500)),
                       send_bytes(kSetup.substr(4))}});
  auto downloads = host::managed_state<download::DownloadManager>(app);
  std::optional<Status> outcome;
  std::thread running([&] { outcome = install(); });
  for (int i = 0; i < 500 && app.recorded_events().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard lock(downloads->mutex);
    downloads->active = true;
  }
  running.join();
  // The game download is noticed after the download and before the start, so the install fails
  // with the wait sentence and nothing is launched.
  expect_failed(*outcome, "Wait for the game download to finish before updating the launcher.");
  EXPECT_TRUE(installer.launches.empty());
}

TEST_F(UpdateInstallTest, AFailedStartKeepsTheLauncher) {
  publish(kSetup);
  // The recording installer reports a failed start.
  installer.succeed = false;
  expect_failed(install(), "Launcher update verification or installation failed.");
  // The start was attempted once, and its failure kept the launcher running.
  EXPECT_EQ(installer.launches.size(), 1u);

  // This system cannot run a Windows setup program: the real start fails the same way.
  app.events.clear();
  UpdaterDependencies d = dependencies();
  // The real detached starter, which on this system cannot start the Windows setup program.
  d.installer_start = &platform::detached_installer_start();
  expect_failed(install(d), "Launcher update verification or installation failed.");
}

}  // namespace
}  // namespace veldrin::updater
