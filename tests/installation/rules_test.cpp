#include <gtest/gtest.h>

#include <limits>

#include "installation/release_description.h"
#include "installation/safe_path.h"
#include "platform/app_data_folder.h"

namespace veldrin::installation {
namespace {

TEST(SafeRelativePath, Table) {
  struct Case {
    std::string path;
    bool safe;
  } cases[] = {
      {"Veldrin.exe", true},
      {"bin\\game.exe", true},
      {"bin/game.exe", true},
      {".\\bin\\game.exe", true},
      {"./bin//game", true},
      {".", true},
      {"a..b/c", true},
      {"bin\\", true},
      {"", false},
      {"..\\game.exe", false},
      {"bin\\..\\game.exe", false},
      {"bin/../game", false},
      {"..", false},
      {"\\game.exe", false},
      {"/game", false},
      {"C:game.exe", false},
      {"C:\\game.exe", false},
      {"z:/game", false},
      {"\\\\server\\share\\g", false},
      {"//server/share/g", false},
      {"\\\\?\\C:\\g", false},
      {"\\\\.\\COM1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.safe, is_safe_relative_path(c.path)) << c.path;
}

TEST(ValidateReleaseDescription, ChecksInOrder) {
  const std::string digest(64, 'a');
  auto release = [&](std::string url, std::uint64_t size, std::string sha, std::string exe) {
    return RemoteGameVersion{"", std::move(url), size, std::move(sha), std::move(exe)};
  };
  struct Case {
    const char* label;
    RemoteGameVersion value;
    const char* error;  // null: valid
  } cases[] = {
      {"minimal", release("https://", 1, digest, "Veldrin.exe"), nullptr},
      {"upper-case digest, largest size",
       release("https://cdn/x.zip", std::numeric_limits<std::uint64_t>::max(), std::string(64, 'F'),
               "bin/game"),
       nullptr},
      {"http", release("http://cdn/x.zip", 1, digest, "g"), kManifestInvalid},
      {"upper-case scheme", release("HTTPS://cdn/x.zip", 1, digest, "g"), kManifestInvalid},
      {"short url", release("https:/", 1, digest, "g"), kManifestInvalid},
      {"size 0", release("https://x", 0, digest, "g"), kManifestInvalid},
      {"63 digits", release("https://x", 1, std::string(63, 'a'), "g"), kManifestInvalid},
      {"65 digits", release("https://x", 1, std::string(65, 'a'), "g"), kManifestInvalid},
      {"non-hex", release("https://x", 1, std::string(63, 'a') + "g", "g"), kManifestInvalid},
      {"unsafe executable", release("https://x", 1, digest, "..\\Veldrin.exe"),
       kManifestUnsafeExecutable},
      {"absolute executable", release("https://x", 1, digest, "\\Veldrin.exe"),
       kManifestUnsafeExecutable},
      {"drive executable", release("https://x", 1, digest, "C:Veldrin.exe"),
       kManifestUnsafeExecutable},
      {"invalid manifest is reported before the unsafe path",
       release("http://x", 1, digest, "../g"), kManifestInvalid},
  };
  for (const auto& c : cases) {
    Status checked = validate_release_description(c.value);
    if (c.error) {
      ASSERT_FALSE(checked) << c.label;
      EXPECT_EQ(c.error, checked.error()) << c.label;
    } else {
      EXPECT_TRUE(checked) << c.label << ": " << checked.error();
    }
  }
}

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
    Result<std::filesystem::path> folder =
        platform::launcher_data_folder_from(c.xdg, c.home, c.passwd);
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
}  // namespace veldrin::installation
