/*
 * Checks, over a table of environment inputs, that launcher_data_folder_from prefers an absolute
 * XDG value, then the home folder, then the password-database home, adding the launcher's own
 * subfolder to whichever wins. When none of them is usable it returns one fixed error sentence.
 */
#include "platform/app_data_folder.h"

#include <gtest/gtest.h>

namespace veldrin::platform {
namespace {

TEST(LauncherDataFolder, XdgWhenAbsoluteThenHomeThenPasswd) {
  struct Case {
    const char *xdg, *home, *passwd;
    const char* folder;  // null: unavailable
  } cases[] = {
      {"/xdg", "/home/u", "/pw", "/xdg/com.veldrin.launcher"},
      {"relative/xdg", "/home/u", "/pw", "/home/u/.local/share/com.veldrin.launcher"},
      {"", "/home/u", nullptr, "/home/u/.local/share/com.veldrin.launcher"},
      {nullptr, nullptr, "/pw", "/pw/.local/share/com.veldrin.launcher"},
      {nullptr, "", "", nullptr},
      {"relative", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Result<std::filesystem::path> folder = launcher_data_folder_from(c.xdg, c.home, c.passwd);
    // An empty or relative XDG value falls through to the next source, and so does an empty home.
    // Only when every source is missing, empty or unusable does the error come back instead of a
    // path.
    if (c.folder) {
      ASSERT_TRUE(folder);
      EXPECT_EQ(c.folder, folder->string());
    } else {
      ASSERT_FALSE(folder);
      EXPECT_EQ("Launcher data directory is unavailable.", folder.error());
    }
  }
}

}  // namespace
}  // namespace veldrin::platform
