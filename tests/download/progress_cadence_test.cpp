// How the transfer's reports follow the body: the pacer may hold a young chunk's report back,
// but the page always learns the last count written.

#include <gtest/gtest.h>

#include "download_fixture.h"

namespace veldrin::download {
namespace {

using testing::http_head;
using testing::send_bytes;

TEST_F(DownloadTest, TheLastCountWrittenIsReportedBeforeTheRunGoesOn) {
  struct Case {
    const char* name;
    std::int64_t size_change;  // of the published size against the body
    const char* final_state;
  };
  const Case cases[] = {
      {"the whole body", 0, "READY"},
      {"a body one byte short", 1, "FAILED"},
  };
  publish(game_entries());
  const installation::RemoteGameVersion published = release;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.events.clear();
    // Sent at once, in pieces: the client hands over young chunks, well inside one step.
    const std::size_t third = archive.size() / 3;
    server.respond({http_head(200, {}, archive.size()),
                    {send_bytes(archive.substr(0, third)), send_bytes(archive.substr(third, third)),
                     send_bytes(archive.substr(2 * third))}});
    release = published;
    release.size =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(release.size) + c.size_change);
    fs::path folder = root.path() / (std::string("Game ") + c.name);
    ASSERT_TRUE(start_install(app, manager, folder.string(), release, dependencies));
    EXPECT_EQ(final_report()["state"], c.final_state);

    std::optional<Json> last_downloading;
    for (const Json& report : app.reports()) {
      if (report["state"] == "DOWNLOADING") last_downloading = report;
    }
    ASSERT_TRUE(last_downloading);
    EXPECT_EQ((*last_downloading)["bytesDownloaded"], archive.size());
    EXPECT_EQ((*last_downloading)["totalBytes"], release.size);
  }
}

}  // namespace
}  // namespace veldrin::download
