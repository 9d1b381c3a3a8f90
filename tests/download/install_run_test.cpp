/*
 * Drive whole install runs against the scripted TLS server and check the reports, the final state,
 * the files left in the game folder and any temporary names left beside it. Most tests publish a
 * zip, script how the server sends it, start an install through start_install, and read the
 * outcome with final_report. Hooks on app.on_progress act on a report as it goes out, to pause,
 * resume or cancel the run at a chosen step. Other tests call the pieces directly:
 * download_archive, StreamedDigest, begin_operation, the progress helpers and the temporary-name
 * functions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <random>
#include <regex>

#include "download/archive_download.h"
#include "download/download_progress.h"
#include "download/progress_pacer.h"
#include "download/streamed_digest.h"
#include "download/temporary_names.h"
#include "download_fixture.h"
#include "filesystem/check_point.h"
#include "installation/installation_record.h"
#include "installation/run_lock.h"
#include "support/missing_network_library.h"

namespace veldrin::download {
namespace {

using namespace std::chrono_literals;
using testing::http_head;
using testing::send_bytes;
using testing::simple_response;

using InstallRun = DownloadTest;

TEST_F(InstallRun, InstallsVerifiedFilesAndReportsEachStep) {
  // Upper-casing the published digest checks that digests are compared without regard to case.
  publish(game_entries());
  // The published digest may use upper-case digits.
  for (char& digit : release.sha256) digit = static_cast<char>(std::toupper(digit));
  // Stays -1 if the hook never sees READY, so the check below also fails when no READY report
  // arrives.
  std::atomic<int> active_at_final{-1};
  app.on_progress = [&](const Json& report) {
    if (report["state"] == "READY") active_at_final = *is_download_active(*manager) ? 1 : 0;
  };
  ASSERT_TRUE(start_install(app, manager, game_folder.string(), release, dependencies));

  Json last = final_report();
  EXPECT_EQ(last["state"], "READY") << last.dump();
  EXPECT_EQ(active_at_final, 1);  // the report goes out before the flags are cleared
  std::vector<Json> reports = app.reports();
  // Both sides go through Json::parse and dump, so the comparison covers key order and values but
  // not spacing.
  EXPECT_EQ(reports.front().dump(),
            Json::parse(R"({"operation":"INSTALL","state":"DOWNLOADING","bytesDownloaded":0,)"
                        R"("totalBytes":)" +
                        std::to_string(archive.size()) +
                        R"(,"bytesPerSecond":0,"etaSeconds":null,)"
                        R"("message":"Starting secure installation download…","error":null})")
                .dump());
  std::vector<std::string> seen = states();
  // The shortest run has a DOWNLOADING report at 0, another at the full size, then VERIFYING,
  // INSTALLING and READY.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
            (std::vector<std::string>{"VERIFYING", "INSTALLING", "READY"}));
  Json verifying = reports[reports.size() - 3];
  EXPECT_EQ(verifying["bytesDownloaded"], archive.size());
  EXPECT_EQ(verifying["message"], "Verifying SHA-256…");
  EXPECT_EQ(reports[reports.size() - 2]["message"], "Safely extracting game files…");
  EXPECT_EQ(last["bytesDownloaded"], archive.size());

  EXPECT_EQ(names_in(game_folder),
            (std::vector<std::string>{".veldrin-installation", "bin", "data"}));
  EXPECT_EQ(read_file(game_folder / "bin/game"), "#!/bin/sh\necho v1\n");
  // The extracted executable must carry the owner's execute bit.
  EXPECT_NE(fs::status(game_folder / "bin/game").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  // The record is written compactly with its keys in this order, naming the version, the folder
  // and the executable.
  EXPECT_EQ(read_file(root.path() / "data" / "game-installation.json"),
            R"({"version":"1.2.3","installPath":")" + game_folder.string() +
                R"(","executable":"bin/game"})");
  expect_no_leftovers();
  EXPECT_EQ(server.requests().at(0).request_line, "GET /game.zip HTTP/1.1");
}

// One server behaviour or published-release change, paired with the error sentence the failed run
// must report.
struct NetworkFault {
  const char* name;
  std::function<testing::ScriptedResponse(const std::string& archive)> response;
  // Shifts the published size: +1 makes the whole body one byte short of it, and -1 makes it one
  // byte longer.
  std::int64_t size_change = 0;  // added to the published size
  bool wrong_digest = false;
  // When set, the run uses empty trust settings, so the test server's CA is not accepted.
  bool trust_built_in = false;
  const char* error;
};

TEST_F(InstallRun, NetworkFaultsFailWithTheirSentenceAndLeaveNoDownloadFile) {
  // The archive as published.
  const auto whole = [](const std::string& a) { return simple_response(200, a); };
  const NetworkFault faults[] = {
      {.name = "short body", .response = whole, .size_change = 1, .error = kArchiveSizeMismatch},
      {.name = "long body",
       .response = whole,
       .size_change = -1,
       .error = kArchiveLargerThanPublished},
      {.name = "empty body",
       .response = [](const std::string&) { return simple_response(200, ""); },
       .error = kArchiveSizeMismatch},
      {.name = "wrong digest",
       .response = whole,
       .wrong_digest = true,
       .error = "Downloaded archive failed integrity verification."},
      {.name = "redirect",
       .response =
           [](const std::string&) {
             // A redirect status ends the run with the service error; the run never reaches the
             // Location given.
             return simple_response(302, "", {{"Location", "https://127.0.0.1:1/game.zip"}});
           },
       .error = kDownloadServiceError},
      {.name = "not found",
       .response = [](const std::string&) { return simple_response(404, "missing"); },
       .error = kDownloadServiceError},
      {.name = "drop mid-body",
       .response =
           [](const std::string& a) {
             // The head announces the full length, but the connection drops after half the body.
             return testing::ScriptedResponse{
                 http_head(200, {}, a.size()),
                 {send_bytes(a.substr(0, a.size() / 2)), testing::drop_connection()}};
           },
       .error = kDownloadInterrupted},
      {.name = "no answer",
       .response =
           [](const std::string&) {
             // No head at all: the connection is dropped as soon as the request arrives.
             return testing::ScriptedResponse{"", {testing::drop_connection()}};
           },
       .error = kDownloadNotStarted},
      {.name = "untrusted certificate",
       .response = whole,
       .trust_built_in = true,
       .error = kDownloadNotStarted},
  };
  publish(game_entries());
  // Kept so each case starts from the release publish described, before its own change.
  const installation::RemoteGameVersion published = release;
  for (const NetworkFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    app.events.clear();
    server.respond(fault.response(archive));
    release = published;
    // Goes through a signed value so that a change of -1 can be added to the unsigned size.
    release.size =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(release.size) + fault.size_change);
    // Well-formed hex that does not match the served archive.
    if (fault.wrong_digest) release.sha256 = std::string(64, 'A');
    DownloadDependencies used = dependencies;
    if (fault.trust_built_in) used.trust = {};
    fs::path folder = root.path() / (std::string("Game ") + fault.name);
    ASSERT_TRUE(start_install(app, manager, folder.string(), release, used));

    Json last = final_report();
    EXPECT_EQ(last["state"], "FAILED");
    EXPECT_EQ(last["error"], fault.error);
    // A failed run reports 0 bytes even when part of the body had arrived.
    EXPECT_EQ(last["bytesDownloaded"], 0);
    EXPECT_TRUE(last["message"].is_null());
    // fs::is_empty throws when the path is missing, so this also requires the run to leave the
    // game folder present and empty.
    EXPECT_TRUE(fs::is_empty(folder));
    expect_no_leftovers();
  }
  EXPECT_FALSE(fs::exists(root.path() / "data" / "game-installation.json"));
}

TEST_F(InstallRun, AnExistingDownloadFileIsNeitherUsedNorRemoved) {
  publish(game_entries());
  // Stands in for a download file that exists before the run.
  fs::path taken = root.path() / "taken.part";
  { std::ofstream(taken) << "someone else's"; }
  DownloadRun run{manager, &app, game_folder, release, DownloadOperation::kInstall, dependencies};
  bool created = false;
  StreamedDigest digest;
  // Called directly with an existing path, the fetch refuses with kDownloadNotSaved, leaves
  // created false and keeps the file's contents.
  Status fetched = download_archive(run, taken, created, digest);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error(), kDownloadNotSaved);
  EXPECT_FALSE(created);
  EXPECT_EQ(read_file(taken), "someone else's");
}

// The points a run reaches once its archive is verified; none may be reached on a mismatch.
std::atomic<int> points_after_verification{0};
// Counts every check point other than the two reached before the archive is verified.
void count_points_after_verification(filesystem::CheckPoint point, const fs::path&) {
  if (point != filesystem::CheckPoint::kLocationChecked &&
      point != filesystem::CheckPoint::kRunStarted) {
    ++points_after_verification;
  }
}

TEST_F(InstallRun, BytesChangedInTransitFailVerificationBeforeAnythingIsStaged) {
  // Stored, not deflated, so the executable's text appears verbatim in the archive and can be
  // found below.
  publish({entry("bin/game", "#!/bin/sh\necho v1\n", false)});
  // The published size and digest, but one byte of the stored executable changed on the way:
  // the archive still opens and its entry would be written before its CRC-32 failed, so only
  // the streamed digest keeps it out of staging.
  std::string tampered = archive;
  std::size_t at = tampered.find("echo v1");
  ASSERT_NE(at, std::string::npos);
  tampered[at] = 'E';
  // The first 50 bytes, a 150 ms pause, then the rest, so the body arrives in more than one chunk.
  server.respond({http_head(200, {}, tampered.size()),
                  {send_bytes(tampered.substr(0, 50)), testing::pause_for(150ms),
                   send_bytes(tampered.substr(50))}});
  points_after_verification = 0;
  // A global hook; it is cleared once the run has ended so later tests do not count into it.
  filesystem::check_point_hook = count_points_after_verification;
  ASSERT_TRUE(start_install(app, manager, game_folder.string(), release, dependencies));
  Json last = final_report();
  filesystem::check_point_hook = nullptr;
  EXPECT_EQ(last["error"], "Downloaded archive failed integrity verification.");
  // The report just before the final one shows that the run reached VERIFYING and stopped there.
  EXPECT_EQ(states().end()[-2], "VERIFYING");
  EXPECT_EQ(points_after_verification, 0);
  EXPECT_TRUE(fs::is_empty(game_folder));
  // Only the empty game folder remains under the root: no data folder, record, download file or
  // staging folder.
  EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{"Game"}));
}

TEST_F(InstallRun, ABodyOfManyChunksIsWrittenAndHashedWhole) {
  struct Case {
    const char* name;
    std::size_t changed_at;  // of the stored blob's bytes, changed on the way; npos for none
    const char* error;       // none for a run that ends READY
  };
  // Incompressible and stored, several of the transfer's chunks and digest slots long.
  std::mt19937 random(11);
  // Three digest slices plus 1000 bytes, so the blob spans several slots and ends in a partly
  // filled one.
  std::string blob(3 * kDigestSliceBytes + 1000, '\0');
  for (char& byte : blob) byte = static_cast<char>(random());
  const Case cases[] = {
      {"intact", std::string::npos, nullptr},
      // In the last chunk: only a digest of every chunk tells it before extraction does.
      {"a byte changed in the last chunk", 3 * kDigestSliceBytes + 500,
       "Downloaded archive failed integrity verification."},
  };
  std::vector<testing::ZipEntry> entries = game_entries();
  entries.push_back(entry("data/blob.bin", blob, false));
  publish(entries);
  // Because the blob is stored, its first 64 bytes locate it in the archive.
  const std::size_t blob_at = archive.find(blob.substr(0, 64));
  ASSERT_NE(blob_at, std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.events.clear();
    std::string body = archive;
    // Flips the low bit of a byte 500 bytes into the blob's last 1000 bytes, keeping the body's
    // size.
    if (c.changed_at != std::string::npos) body[blob_at + c.changed_at] ^= 0x01;
    server.respond(simple_response(200, body));
    // A separate folder per case keeps the first run's files apart from the second.
    fs::path folder = root.path() / (std::string("Game ") + c.name);
    ASSERT_TRUE(start_install(app, manager, folder.string(), release, dependencies));
    Json last = final_report();
    if (c.error == nullptr) {
      EXPECT_EQ(last["state"], "READY") << last.dump();
      EXPECT_EQ(read_file(folder / "data/blob.bin"), blob);
    } else {
      EXPECT_EQ(last["error"], c.error);
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
}

// Random pieces are fed to StreamedDigest and to a one-shot Sha256 together, and both must give
// the same digest whatever the mix of piece sizes and ways of adding them.
TEST(StreamedDigest, IsTheDigestOfEveryAddedByteInOrder) {
  // A piece is copied in (add) or gathered in the slot the digest lends (free_slot, then
  // add_filled), as the transfer does; in place, at most one slot.
  struct Piece {
    std::size_t size;
    bool in_place = false;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
  };
  constexpr std::size_t slice = kDigestSliceBytes;
  std::vector<Piece> around_the_ring;  // in place, more than twice round, of changing fill
  // For example, with i = 1, 2, 3 the sizes are slice - 2, slice - 3 and slice, so the fill
  // changes from one slot to the next.
  for (std::size_t i = 0; i < 2 * kDigestRingSlots + 3; ++i) {
    around_the_ring.push_back({i % 3 == 0 ? slice : slice - 1 - i, true});
  }
  const Case cases[] = {
      {"nothing", {}},
      {"an empty chunk", {{0}}},
      {"one chunk", {{1000}}},
      {"many chunks of changing sizes",
       {{1}, {70000}, {0}, {3}, {1 << 20}, {17}, {65536}, {5}, {300000}, {2}}},
      // Pieces that end just before, at and just after a slot's end, then one that fills the
      // ring more than twice over, so the writer waits for room and every slot is reused.
      {"chunks across the slots and around the ring",
       {{slice - 1},
        {1},
        {slice},
        {slice + 1},
        {3},
        {2 * kDigestRingSlots * slice + 7},
        {slice - 2},
        {5}}},
      {"slots filled in place, around the ring", around_the_ring},
      {"in place between copied chunks",
       {{slice, true}, {3}, {1, true}, {slice + 5}, {0, true}, {slice - 7, true}, {2}}},
  };
  // A fixed seed makes the bytes, and any failure, repeat from run to run.
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamedDigest streamed;
    filesystem::Sha256 whole;
    std::vector<std::uint8_t> chunk;
    for (const Piece& piece : c.pieces) {
      chunk.resize(piece.size);
      for (auto& byte : chunk) byte = static_cast<std::uint8_t>(random());
      // The reference digest is fed each piece before the streamed digest sees it.
      whole.update(chunk);
      if (piece.in_place) {
        std::span<std::uint8_t> slot = streamed.free_slot();
        // A lent slot is always exactly one slice long.
        ASSERT_EQ(slot.size(), slice);
        std::copy(chunk.begin(), chunk.end(), slot.begin());
        // What lies past the filled length is not the file's.
        std::fill(slot.begin() + static_cast<std::ptrdiff_t>(piece.size), slot.end(),
                  std::uint8_t{0x55});
        // Only the first piece.size bytes of the slot count, so the 0x55 filler must not enter the
        // digest.
        streamed.add_filled(piece.size);
      } else {
        streamed.add(chunk);
        // The caller's buffer is its own again at once.
        std::fill(chunk.begin(), chunk.end(), std::uint8_t{0xAA});
      }
    }
    EXPECT_EQ(streamed.finish(), whole.finish());
  }
  StreamedDigest nothing;
  // With nothing added, finish still yields a full 64-digit lower-case hex digest.
  EXPECT_EQ(nothing.finish(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(InstallRun, ArchiveFaultsAfterTheDownloadRemoveTheStagingFolder) {
  struct Case {
    const char* name;
    std::vector<testing::ZipEntry> entries;
    const char* error;
  };
  // Each case publishes a well-formed download that passes size and digest checks and fails only
  // once the archive is opened or extracted.
  const Case cases[] = {
      {"no executable",
       {entry("data/readme.txt", "r")},
       "Published game executable was not found in the archive."},
      {"traversal",
       {entry("bin/game", "x"), entry("../evil.txt", "x")},
       "Archive contains an unsafe file path."},
      {"not a zip", {}, "Downloaded archive is not a valid ZIP file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.events.clear();
    publish(c.entries);
    // An empty entry list stands for a body that is not a zip: plain text whose size and digest
    // are published so verification passes and only opening it fails.
    if (c.entries.empty()) {
      archive = "this is no archive";
      fs::path file = root.path() / "plain";
      { std::ofstream(file) << archive; }
      release.size = archive.size();
      release.sha256 = *filesystem::sha256_file(file);
      fs::remove(file);
      server.respond(simple_response(200, archive));
    }
    fs::path folder = root.path() / (std::string("Game ") + c.name);
    ASSERT_TRUE(start_install(app, manager, folder.string(), release, dependencies));
    Json last = final_report();
    EXPECT_EQ(last["error"], c.error);
    EXPECT_TRUE(fs::is_empty(folder));
    // The traversal entry must not have been written one level above the folder, into the root.
    EXPECT_FALSE(fs::exists(root.path() / "evil.txt"));
    expect_no_leftovers();
  }
}

TEST_F(InstallRun, UnreadableFreeSpaceAtExtractionLeavesAnEmptyStagingFolder) {
  publish(game_entries());
  std::atomic<int> readings{0};
  dependencies.free_space = [&](const fs::path&) -> std::optional<std::uint64_t> {
    // The first reading reports 2^40 bytes free so the run is admitted; every later reading fails,
    // so the check at extraction time is the one that fails.
    if (readings++ == 0) return std::uint64_t{1} << 40;
    return std::nullopt;
  };
  ASSERT_TRUE(start_install(app, manager, game_folder.string(), release, dependencies));
  EXPECT_EQ(final_report()["error"], "Free disk space could not be checked.");
  // The failed check must leave exactly one staging folder, and that folder empty.
  int staging = 0;
  for (const std::string& name : names_in(root.path())) {
    EXPECT_FALSE(name.starts_with(".veldrin-download-")) << name;
    if (name.starts_with(".veldrin-install-")) {
      ++staging;
      EXPECT_TRUE(fs::is_empty(root.path() / name));
    }
  }
  EXPECT_EQ(staging, 1);
}

// Cancel requested when the named report goes out; the run ends at its next check point.
TEST_F(InstallRun, CancelAtEachCheckPointEndsCancelledAndCleansUp) {
  // Each trigger picks the report on which cancel is requested; the run must end CANCELLED however
  // far it got.
  struct Case {
    const char* name;
    std::function<bool(const Json&, std::uint64_t size)> trigger;
  };
  const Case cases[] = {
      {"during the transfer",
       [](const Json& r, std::uint64_t size) {
         // A partial count, so the cancel arrives while the body is still coming.
         return r["state"] == "DOWNLOADING" && r["bytesDownloaded"] > 0 &&
                r["bytesDownloaded"] < size;
       }},
      {"after the size check",
       [](const Json& r, std::uint64_t size) {
         // The full size under DOWNLOADING, so the body is complete and not yet digested.
         return r["state"] == "DOWNLOADING" && r["bytesDownloaded"] == size;
       }},
      {"after the digest", [](const Json& r, std::uint64_t) { return r["state"] == "VERIFYING"; }},
      {"after extraction", [](const Json& r, std::uint64_t) { return r["state"] == "INSTALLING"; }},
  };
  publish(game_entries());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.events.clear();
    // Half the archive, a pause, then the rest: the transfer gives at least two chunks.
    server.respond({http_head(200, {}, archive.size()),
                    {send_bytes(archive.substr(0, 100)), testing::pause_for(500ms),
                     send_bytes(archive.substr(100))}});
    // Captured by reference in the hook, which is cleared after final_report, before size goes out
    // of scope.
    std::uint64_t size = release.size;
    app.on_progress = [&, trigger = c.trigger](const Json& report) {
      if (trigger(report, size)) (void)cancel_download(*manager);
    };
    fs::path folder = root.path() / (std::string("Game ") + c.name);
    ASSERT_TRUE(start_install(app, manager, folder.string(), release, dependencies));
    Json last = final_report();
    app.on_progress = nullptr;
    // A cancelled run reports 0 bytes, a speed of 0 and no ETA, but keeps the published total.
    EXPECT_EQ(last.dump(),
              Json::parse(R"({"operation":"INSTALL","state":"CANCELLED","bytesDownloaded":0,)"
                          R"("totalBytes":)" +
                          std::to_string(size) +
                          R"(,"bytesPerSecond":0,"etaSeconds":null,)"
                          R"("message":"Installation cancelled.","error":null})")
                  .dump());
    EXPECT_TRUE(fs::is_empty(folder));
    expect_no_leftovers();
  }
}

TEST_F(InstallRun, CancelWhileTheServerStallsOrWhilePausedEndsCancelled) {
  publish(game_entries());
  // Before the head arrives nothing reaches a chunk boundary; the wait itself sees the cancel.
  server.respond({"", {testing::stall()}});
  // The server sends no head and stalls, so the run sits waiting on the connection.
  ASSERT_TRUE(start_install(app, manager, (root.path() / "H").string(), release, dependencies));
  while (server.requests().empty()) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(cancel_download(*manager));
  EXPECT_EQ(final_report()["state"], "CANCELLED");
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "stalled");
    app.events.clear();
    // The first bytes come a report interval after the head, so their count is reported at
    // once rather than held until a chunk that the stall never sends.
    std::vector<testing::ResponsePiece> body = {
        testing::pause_for(download::kProgressTimeStep + 50ms), send_bytes(archive.substr(0, 10))};
    // In the paused case, 10 more bytes follow 500 ms later, giving the pause a chunk boundary to
    // hold at.
    if (paused) {
      body.push_back(testing::pause_for(500ms));
      body.push_back(send_bytes(archive.substr(10, 10)));
    }
    body.push_back(testing::stall());
    server.respond({http_head(200, {}, archive.size()), body});
    std::atomic<bool> ready_to_cancel{false};
    app.on_progress = [&](const Json& report) {
      // On the report of 10 bytes the stalled case is ready to cancel, while the paused case first
      // asks to pause.
      if (report["bytesDownloaded"] == 10) {
        if (paused) (void)pause_download(*manager);
        ready_to_cancel = !paused;
      }
      // The paused case cancels only once the run has reported PAUSED.
      if (report["state"] == "PAUSED") ready_to_cancel = true;
    };
    ASSERT_TRUE(start_install(app, manager, (root.path() / (paused ? "P" : "S")).string(), release,
                              dependencies));
    while (!ready_to_cancel) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(cancel_download(*manager));
    Json last = final_report();
    app.on_progress = nullptr;
    EXPECT_EQ(last["state"], "CANCELLED");
    EXPECT_EQ(last["bytesDownloaded"], 0);
    expect_no_leftovers();
  }
}

// Pauses after the first 100 bytes, lets several PAUSED reports go out, then resumes and expects
// the rest to arrive and the run to end READY.
TEST_F(InstallRun, PauseHoldsAtAChunkBoundaryAndResumeCarriesOn) {
  publish(game_entries());
  server.respond({http_head(200, {}, archive.size()),
                  {send_bytes(archive.substr(0, 100)), testing::pause_for(600ms),
                   send_bytes(archive.substr(100))}});
  std::atomic<int> paused_reports{0};
  app.on_progress = [&](const Json& report) {
    // Requested on the report of the first 100 bytes, so the run holds at that chunk boundary.
    if (report["state"] == "DOWNLOADING" && report["bytesDownloaded"] == 100) {
      (void)pause_download(*manager);
    }
    if (report["state"] == "PAUSED") ++paused_reports;
  };
  ASSERT_TRUE(start_install(app, manager, game_folder.string(), release, dependencies));
  while (paused_reports < 3) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(resume_download(*manager));
  EXPECT_EQ(final_report()["state"], "READY");

  std::vector<Json> reports = app.reports();
  std::size_t last_paused = 0;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (reports[i]["state"] != "PAUSED") continue;
    last_paused = i;
    // Each PAUSED report repeats the count held at the boundary, the pause message and a null ETA.
    EXPECT_EQ(reports[i]["bytesDownloaded"], 100);
    EXPECT_EQ(reports[i]["message"], "Download paused.");
    EXPECT_TRUE(reports[i]["etaSeconds"].is_null());
  }
  EXPECT_EQ(reports[last_paused + 1]["state"], "DOWNLOADING");
  // After resuming, the next report already carries the whole body.
  EXPECT_EQ(reports[last_paused + 1]["bytesDownloaded"], archive.size());
}

TEST_F(InstallRun, AdmitsOneRunAtATime) {
  publish(game_entries());
  // The server stalls after the head, so the admitted run stays active until it is cancelled.
  server.respond({http_head(200, {}, archive.size()), {testing::stall()}});
  std::atomic<bool> go{false};
  Status results[2];
  std::thread racers[2];
  for (int i = 0; i < 2; ++i) {
    // Both threads spin until go is set, so the two starts race as closely as possible.
    racers[i] = std::thread([&, i] {
      while (!go) std::this_thread::yield();
      results[i] = start_install(app, manager, (root.path() / ("R" + std::to_string(i))).string(),
                                 release, dependencies);
    });
  }
  go = true;
  for (auto& racer : racers) racer.join();
  // Exactly one start is admitted; the other gets kAnotherInstallationActive.
  EXPECT_NE(results[0].has_value(), results[1].has_value());
  const Status& refused = results[0] ? results[1] : results[0];
  EXPECT_EQ(refused.error(), kAnotherInstallationActive);
  ASSERT_TRUE(cancel_download(*manager));
  EXPECT_EQ(final_report()["state"], "CANCELLED");
}

// Without the network library an install and a repair are refused with the sentence that
// names it before anything is made, removed or asked of the server.
TEST_F(InstallRun, WithoutTheNetworkLibraryInstallAndRepairAreRefusedBeforeAnyWork) {
  // A first, successful install gives the repair something to work on and fixes the counts checked
  // at the end.
  publish(game_entries());
  ASSERT_TRUE(start_install(app, manager, game_folder.string(), release, dependencies));
  ASSERT_EQ(final_report()["state"], "READY");
  const std::size_t reports = app.reports().size();
  const fs::path other = root.path() / "Other";
  // While this object lives, starts are expected to fail with its sentence.
  testing::MissingNetworkLibrary missing;
  const std::pair<const char*, std::function<Status()>> starts[] = {
      {"install",
       [&] { return start_install(app, manager, other.string(), release, dependencies); }},
      {"repair", [&] { return start_repair(app, manager, release, dependencies); }},
  };
  for (const auto& [name, start] : starts) {
    Status refused = start();
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), missing.sentence) << name;
  }
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(read_file(game_folder / "bin/game"), "#!/bin/sh\necho v1\n");
  // Only the first install's request ever reached the server.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(app.reports().size(), reports);
}

TEST_F(InstallRun, FlagCommandsAndTheSpaceRuleOutsideARun) {
  // With no run, each of the three commands returns kNoDownloadActive.
  for (auto* command : {&pause_download, &resume_download, &cancel_download}) {
    Status answer = (*command)(*manager);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), kNoDownloadActive);
  }
  publish(game_entries());
  server.respond({http_head(200, {}, archive.size()), {testing::stall()}});
  struct Case {
    std::uint64_t size;
    std::optional<std::uint64_t> free;
    bool admitted;
  };
  // 1000 bytes is admitted with 2000 free and refused with 1999; 2^63 is refused even with
  // UINT64_MAX - 1 free; and when free space cannot be read, admission is not refused.
  const Case cases[] = {{1000, 2000, true},
                        {1000, 1999, false},
                        {std::uint64_t{1} << 63, UINT64_MAX - 1, false},
                        {std::uint64_t{1} << 63, std::nullopt, true}};
  for (const Case& c : cases) {
    release.size = c.size;
    dependencies.free_space = [free = c.free](const fs::path&) { return free; };
    // Calls begin_operation directly; each admitted run stalls after the head and is cancelled and
    // awaited before the next case.
    Status started = begin_operation(app, manager, game_folder, release,
                                     DownloadOperation::kInstall, dependencies);
    EXPECT_EQ(started.has_value(), c.admitted) << c.size;
    if (!started) {
      EXPECT_EQ(started.error(), kNotEnoughSpaceForInstallation);
      continue;
    }
    ASSERT_TRUE(cancel_download(*manager));
    wait_until_idle();
  }
}

TEST(DownloadProgress, PayloadAndSpeed) {
  // The ETA and error are left unset, so both appear as null in the payload.
  GameDownloadProgress paused{.operation = operation_text(DownloadOperation::kInstall),
                              .state = "PAUSED",
                              .bytes_downloaded = 524288,
                              .total_bytes = 1048576,
                              .bytes_per_second = 131072,
                              .message = "Download paused."};
  EXPECT_EQ(to_compact_text(to_json(paused)),
            R"({"operation":"INSTALL","state":"PAUSED","bytesDownloaded":524288,)"
            R"("totalBytes":1048576,"bytesPerSecond":131072,"etaSeconds":null,)"
            R"("message":"Download paused.","error":null})");
  EXPECT_EQ(average_speed(1000, 50ms), 10000u);
  // 1000 bytes over 2000 seconds truncates to 0; a zero duration gives 0, and a huge rate
  // saturates at UINT64_MAX.
  EXPECT_EQ(average_speed(1000, 2000s), 0u);
  EXPECT_EQ(average_speed(0, 0ns), 0u);
  EXPECT_EQ(average_speed(UINT64_MAX, 1ns), UINT64_MAX);
  // (1000 - 500) / 100 = 5 seconds; a count past the total gives 0, and a speed of 0 gives no
  // estimate.
  EXPECT_EQ(seconds_left(1000, 500, 100), 5u);
  EXPECT_EQ(seconds_left(1000, 1500, 100), 0u);
  EXPECT_EQ(seconds_left(1000, 0, 0), std::nullopt);
}

TEST(TemporaryNames, SiblingsOfTheFolderOrInsideARoot) {
  const std::string pid = std::to_string(launcher_process_id());
  const fs::path folder = "/games/Veldrin";
  // Download files and staging folders are siblings of the game folder, named with the process id
  // and a 19-digit number that does not start with 0.
  std::string download = download_file_path(folder).string();
  std::string staging = staging_path(folder).string();
  EXPECT_TRUE(std::regex_match(
      download, std::regex("/games/\\.veldrin-download-" + pid + "-[1-9][0-9]{18}\\.part")))
      << download;
  EXPECT_TRUE(
      std::regex_match(staging, std::regex("/games/\\.veldrin-install-" + pid + "-[1-9][0-9]{18}")))
      << staging;
  // One backup name for the whole process, and another for the next process of that id.
  const std::string run = pid + "-" + std::to_string(installation::process_start_nanos());
  EXPECT_EQ(repair_backup_path(folder), fs::path("/games/.veldrin-repair-backup-" + run));
  // The filesystem root has no parent, so its backup goes inside the root itself.
  EXPECT_EQ(repair_backup_path("/"), fs::path("/.veldrin-repair-backup-" + run));
  // /proc is a mount point: its siblings stay on its own volume.
  EXPECT_EQ(repair_backup_path("/proc"), fs::path("/proc/.veldrin-repair-backup-" + run));
}

}  // namespace
}  // namespace veldrin::download
