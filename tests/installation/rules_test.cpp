/*
 * Table tests for the installation rules. is_safe_relative_path accepts either separator style and
 * refuses anything empty, absolute, drive- or device-prefixed, escaping, or holding a NUL byte.
 * validate_release_description checks the URL, size and digest before the executable path, so a
 * bad manifest is reported first. read_game_argument reads a release from the page's JSON in
 * object or array form and returns fixed error sentences for each kind of bad input.
 */
#include <gtest/gtest.h>

#include <limits>

#include "installation/release_description.h"
#include "installation/safe_path.h"

namespace veldrin::installation {
namespace {

// "." and "bin\" are safe; ".." fails only as a whole path component, so "a..b" passes. Drive
// letters fail with or without a separator and in either case, as do UNC and device prefixes.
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
      // The system would read the name only up to the NUL byte.
      {std::string("game.sh\0junk", 12), false},
      {std::string("\0", 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.safe, is_safe_relative_path(c.path)) << c.path;
}

TEST(ValidateReleaseDescription, ChecksInOrder) {
  const std::string digest(64, 'a');
  // The version is left empty in every case and the minimal case still passes, so the version is
  // not among the checks.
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
      {"executable with a NUL byte",
       release("https://x", 1, digest, std::string("game.sh\0junk", 12)),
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

}  // namespace
}  // namespace veldrin::installation

namespace veldrin::installation {
namespace {

// The object form may carry extra keys; the array form needs exactly five elements in field order.
// A size of 18446744073709551615, the u64 maximum, is accepted. Floats, negatives and
// non-structures are refused with the sentences shown.
TEST(ReadGameArgument, ObjectAndArrayForms) {
  const std::string digest(64, 'a');
  struct Case {
    std::string json;
    const char* error;  // null: read
  } cases[] = {
      {R"({"version":"1","downloadUrl":"https://x","size":18446744073709551615,"sha256":"s","executable":"e","extra":[1]})",
       nullptr},
      {R"(["1","https://x",18446744073709551615,"s","e"])", nullptr},
      {R"(["1","https://x",18446744073709551615,"s","e",6])",
       "invalid length 6, expected fewer elements in array"},
      {R"(["1","https://x"])",
       "invalid length 2, expected struct RemoteGameVersion with 5 elements"},
      {R"({"version":"1","downloadUrl":"https://x","size":1,"executable":"e"})",
       "missing field `sha256`"},
      {R"({"version":"1","downloadUrl":"https://x","size":10.5,"sha256":"s","executable":"e"})",
       "invalid type: floating point `10.5`, expected u64"},
      {R"({"version":"1","downloadUrl":"https://x","size":-1,"sha256":"s","executable":"e"})",
       "invalid value: integer `-1`, expected u64"},
      // Fields are checked in ascending key order whatever order the page wrote them in.
      {R"({"version":7,"size":"big"})", "invalid type: string \"big\", expected u64"},
      {"5", "invalid type: integer `5`, expected struct RemoteGameVersion"},
  };
  for (const auto& c : cases) {
    Result<RemoteGameVersion> game = read_game_argument(Json::parse(c.json));
    if (c.error) {
      ASSERT_FALSE(game) << c.json;
      EXPECT_EQ(c.error, game.error()) << c.json;
    } else {
      ASSERT_TRUE(game) << c.json << ": " << game.error();
      // Both accepted forms carry the same values, so one set of checks serves them.
      EXPECT_EQ(18446744073709551615u, game->size);
      EXPECT_EQ("https://x", game->download_url);
      EXPECT_EQ("e", game->executable);
    }
  }
}

}  // namespace
}  // namespace veldrin::installation
