/*
 * Tests the installation record and what is built on it. The tests cover the parsing rules for the
 * record text, the exact bytes it is saved as, and saving, which writes the marker inside the game
 * folder before the record in the data folder. They also cover loading and resolving the recorded
 * executable inside its folder. Finally they cover finding a repairable installation by its exact
 * marker. The Installed fixture sets up a finished installation for the last two tests.
 */
#include "installation/installation_record.h"

#include <gtest/gtest.h>

#include "filesystem/temp_folder.h"

namespace veldrin::installation {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// Builds levels nested arrays as text; for example, nested(2) is "[[]]".
std::string nested(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

// Accepted: surrounding whitespace, any key order, extra keys, repeated unknown keys and the
// three-string array form. Refused: a BOM, trailing bytes or a second record, missing, null or
// non-string fields, a key in another case, a repeated known key, a wrong array length and a top
// level that is not an object or array. The two deep cases put the depth limit at 128 levels.
TEST(ParseInstallationRecord, ReadingRules) {
  const std::string good = R"({"version":"1.0","installPath":"/games/v","executable":"bin/g"})";
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {good, true},
      {" \t\r\n" + good + "\n ", true},
      {R"(["1.0","/games/v","bin/g"])", true},
      {R"({"executable":"bin/g","extra":{"a":[1,2,null]},"installPath":"/games/v","version":"1.0"})",
       true},
      {R"({"version":"1.0","installPath":"/games/v","executable":"bin/g","x":1,"x":2})", true},
      // 127 levels inside the record's own object: 128 in all.
      {R"({"version":"1.0","installPath":"/games/v","executable":"bin/g","deep":)" + nested(127) +
           "}",
       true},
      {R"({"version":"1.0","installPath":"/games/v","executable":"bin/g","deep":)" + nested(128) +
           "}",
       false},
      {"", false},
      {"   ", false},
      {"\xEF\xBB\xBF" + good, false},
      {good + "x", false},
      {good + std::string("\0junk", 5), false},
      {good + std::string(1, '\0'), false},
      {good + good, false},
      {R"({"version":"1.0","installPath":"/games/v"})", false},
      {R"({"version":"1.0","installPath":"/games/v","executable":null})", false},
      {R"({"version":1,"installPath":"/games/v","executable":"bin/g"})", false},
      {R"({"Version":"1.0","installPath":"/games/v","executable":"bin/g"})", false},
      {R"({"version":"1.0","version":"1.1","installPath":"/games/v","executable":"bin/g"})", false},
      {R"(["1.0","/games/v"])", false},
      {R"(["1.0","/games/v","bin/g","more"])", false},
      {R"(["1.0","/games/v",3])", false},
      {R"("text")", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    std::optional<GameInstallMetadata> record = parse_installation_record(c.text);
    EXPECT_EQ(c.valid, record.has_value()) << c.text.substr(0, 120);
    // Fields are checked only for records that should parse and did.
    if (c.valid && record) {
      EXPECT_EQ("1.0", record->version);
      EXPECT_EQ("/games/v", record->install_path);
      EXPECT_EQ("bin/g", record->executable);
    }
  }
}

TEST(SerializeInstallationRecord, ExactBytes) {
  GameInstallMetadata record{"1.4.0 \"beta\"", "C:\\Games\\Veldrin\x01", "bin/\xC3\xA9.exe"};
  EXPECT_EQ(
      "{\"version\":\"1.4.0 \\\"beta\\\"\",\"installPath\":\"C:\\\\Games\\\\Veldrin\\u0001\","
      "\"executable\":\"bin/\xC3\xA9.exe\"}",
      *serialize_installation_record(record));
}

TEST(SerializeInstallationRecord, TextThatIsNotUtf8CannotBeSaved) {
  TempFolder temp;
  // Text that is not UTF-8 cannot be serialized, so saving fails with kRecordNotSaved.
  GameInstallMetadata record{"\xFF", temp.path().string(), "g"};
  EXPECT_FALSE(serialize_installation_record(record));
  Status saved = save_installation_record(temp / "data", record);
  ASSERT_FALSE(saved);
  EXPECT_EQ(kRecordNotSaved, saved.error());
}

TEST(SaveInstallationRecord, WritesMarkerThenRecordInPlace) {
  TempFolder temp;
  fs::create_directory(temp / "game");
  GameInstallMetadata record{"1.0", (temp / "game").string(), "bin/g"};
  // The nested data folder does not exist yet; the save succeeds, so saving creates it.
  const fs::path data = temp / "data/com.veldrin.launcher";
  ASSERT_TRUE(save_installation_record(data, record));
  EXPECT_EQ("VELDRIN-INSTALLATION-V1\n", read_bytes(temp / "game/.veldrin-installation"));
  EXPECT_EQ(*serialize_installation_record(record), read_bytes(data / "game-installation.json"));

  Result<GameInstallMetadata> loaded = load_installation_record(data);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(record.install_path, loaded->install_path);

  // A missing install folder fails at the marker and leaves the old record.
  GameInstallMetadata elsewhere{"2.0", (temp / "missing").string(), "g"};
  Status failed = save_installation_record(data, elsewhere);
  ASSERT_FALSE(failed);
  EXPECT_EQ(kMarkerNotSaved, failed.error());
  EXPECT_EQ(*serialize_installation_record(record), read_bytes(data / "game-installation.json"));
}

// No file, a record with a non-UTF-8 value and a folder at the record's path all give the same
// kNoValidInstallation.
TEST(LoadInstallationRecord, EveryReadFailureIsNoValidInstallation) {
  TempFolder temp;
  const fs::path record = temp / "game-installation.json";
  EXPECT_EQ(kNoValidInstallation, load_installation_record(temp.path()).error());
  write_bytes(record, "{\"version\":\"\xFF\",\"installPath\":\"/g\",\"executable\":\"g\"}");
  EXPECT_EQ(kNoValidInstallation, load_installation_record(temp.path()).error());
  fs::remove(record);
  fs::create_directory(record);
  EXPECT_EQ(kNoValidInstallation, load_installation_record(temp.path()).error());
}

// An installation folder with its executable, marker and record, as a finished install
// leaves it.
struct Installed {
  TempFolder temp;
  fs::path game = temp / "game";
  fs::path data = temp / "data";

  Installed() {
    fs::create_directories(game / "bin");
    write_bytes(game / "bin/veldrin", "#!/bin/sh\n");
    // The executable is saved with a backslash, and resolution still finds bin/veldrin.
    EXPECT_TRUE(save_installation_record(data, {"1.0", game.string(), "bin\\veldrin"}));
  }
};

// Backslashes, a trailing slash on the folder, a "./" prefix and an inside link all resolve to
// game/bin/veldrin. Bad path syntax is kExecutablePathUnsafe; a missing folder or a missing file
// have their own errors. A link leading out, a folder or "." are kExecutableUnavailable.
TEST(ResolveSavedExecutable, Table) {
  Installed installed;
  const fs::path& game = installed.game;
  write_bytes(installed.temp / "outside", "x");
  fs::create_symlink(installed.temp / "outside", game / "link-out");
  // A relative link target, read against the link's own folder.
  fs::create_symlink("bin/veldrin", game / "link-in");
  struct Case {
    std::string install_path, executable;
    const char* error;  // null: resolves
  } cases[] = {
      {game.string(), "bin\\veldrin", nullptr},
      {game.string() + "/", "./bin/veldrin", nullptr},
      {game.string(), "link-in", nullptr},
      {game.string(), "../outside", kExecutablePathUnsafe},
      {game.string(), "", kExecutablePathUnsafe},
      {game.string(), std::string("bin/veldrin\0junk", 16), kExecutablePathUnsafe},
      {(installed.temp / "missing").string(), "bin/veldrin", kInstallationUnavailable},
      {game.string(), "bin/missing", kExecutableMissing},
      {game.string(), "link-out", kExecutableUnavailable},
      {game.string(), "bin", kExecutableUnavailable},
      {game.string(), ".", kExecutableUnavailable},
  };
  for (const auto& c : cases) {
    Result<fs::path> executable = resolve_saved_executable({"1.0", c.install_path, c.executable});
    if (c.error) {
      ASSERT_FALSE(executable) << c.executable;
      EXPECT_EQ(c.error, executable.error()) << c.executable;
    } else {
      ASSERT_TRUE(executable) << c.executable << ": " << executable.error();
      // Even link-in must yield this path, so resolution follows links to the final file.
      EXPECT_EQ(game / "bin/veldrin", *executable);
    }
  }
}

// Repair is found only when the marker file holds exactly kMarkerContent. Other line endings, a
// BOM, a missing marker, a folder or a link to an outside copy are all kRepairUnavailable. A
// missing game folder and a missing record each have their own error.
TEST(FindRepairableInstallation, DemandsTheExactMarkerInsideTheFolder) {
  Installed installed;
  const fs::path marker = installed.game / ".veldrin-installation";
  Result<fs::path> found = find_repairable_installation(installed.data);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(installed.game, *found);

  struct Case {
    const char* label;
    std::function<void()> arrange;
  } refusals[] = {
      {"carriage return", [&] { write_bytes(marker, "VELDRIN-INSTALLATION-V1\r\n"); }},
      {"no line feed", [&] { write_bytes(marker, "VELDRIN-INSTALLATION-V1"); }},
      {"BOM", [&] { write_bytes(marker, "\xEF\xBB\xBFVELDRIN-INSTALLATION-V1\n"); }},
      {"missing", [&] { fs::remove(marker); }},
      {"a folder", [&] { fs::create_directory(marker); }},
      {"a link leading out",
       [&] {
         write_bytes(installed.temp / "marker", std::string(kMarkerContent));
         fs::create_symlink(installed.temp / "marker", marker);
       }},
  };
  for (const auto& c : refusals) {
    // remove_all, since the folder case leaves a directory where the marker goes.
    fs::remove_all(marker);
    c.arrange();
    Result<fs::path> refused = find_repairable_installation(installed.data);
    ASSERT_FALSE(refused) << c.label;
    EXPECT_EQ(kRepairUnavailable, refused.error()) << c.label;
  }

  fs::remove_all(installed.game);
  EXPECT_EQ(kNoRepairableInstallation, find_repairable_installation(installed.data).error());
  fs::remove(installed.data / "game-installation.json");
  EXPECT_EQ(kNoValidInstallation, find_repairable_installation(installed.data).error());
}

}  // namespace
}  // namespace veldrin::installation
