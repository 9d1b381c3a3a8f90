#include <gtest/gtest.h>

#include "download_fixture.h"
#include "filesystem/check_point.h"

namespace veldrin::download {
namespace {

using filesystem::CheckPoint;

// What the hook does, set by the test before each run: at swap_at, the game folder is moved
// aside and a link to the outside folder takes its name.
CheckPoint swap_at;
fs::path outside;

void swap_in_link(CheckPoint point, const fs::path& folder) {
  if (point != swap_at) return;
  fs::path aside = folder;
  aside += " (moved aside)";
  fs::rename(folder, aside);
  fs::create_directory_symlink(outside, folder);
}

class LinkSwap : public DownloadTest {
 protected:
  LinkSwap() {
    outside = root.path() / "outside";
    fs::create_directory(outside);
  }
  ~LinkSwap() override { filesystem::check_point_hook = nullptr; }

  // Runs to its end and gives the final report.
  Json run_install(const fs::path& folder) {
    app.events.clear();
    EXPECT_TRUE(start_install(app, manager, folder.string(), release, dependencies));
    return final_report();
  }
  Json run_repair() {
    app.events.clear();
    EXPECT_TRUE(start_repair(app, manager, release, dependencies));
    return final_report();
  }
};

// A link to a folder outside put in place of the game folder at each check point of an
// install or a repair: the run refuses it with the step's own sentence and nothing is written
// through it.
TEST_F(LinkSwap, AGameFolderSwappedForALinkIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    CheckPoint point;
  } const points[] = {
      {"after the location checks", CheckPoint::kLocationChecked},
      {"before staging", CheckPoint::kBeforeStaging},
      {"before extraction", CheckPoint::kBeforeExtraction},
      {"before publish", CheckPoint::kBeforePublish},
  };
  publish(game_entries());
  for (const Case& c : points) {
    SCOPED_TRACE(c.name);
    swap_at = c.point;
    fs::path folder = root.path() / (std::string("Game ") + c.name);

    filesystem::check_point_hook = swap_in_link;
    Json installed = run_install(folder);
    EXPECT_EQ(installed["state"], "FAILED") << installed.dump();
    EXPECT_EQ(installed["error"], "Game files could not be installed.");
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_EQ(names_in(outside), std::vector<std::string>{});

    // A good install of that folder, then a repair that meets the link.
    filesystem::check_point_hook = nullptr;
    fs::remove(folder);
    ASSERT_EQ(run_install(folder)["state"], "READY");
    filesystem::check_point_hook = swap_in_link;
    Json repaired = run_repair();
    EXPECT_EQ(repaired["state"], "FAILED") << repaired.dump();
    EXPECT_EQ(repaired["error"], "The existing installation could not be prepared for repair.");
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_EQ(names_in(outside), std::vector<std::string>{});

    for (const std::string& name : names_in(root.path())) {
      EXPECT_FALSE(name.starts_with(".veldrin-download-")) << name;
    }
  }
}

}  // namespace
}  // namespace veldrin::download
