/*
 * Table tests that cover reading an installer's kind from its first bytes and the two ways of
 * quoting launcher arguments. They also check the full parameter strings each install mode
 * produces, how msiexec is located, how mode names are parsed, and how invalid UTF-8 is repaired.
 */
#include "updater/installer_arguments.h"
#include "common/utf8.h"
#include "updater/installer_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::updater {
namespace {

// Hands the string's bytes to sniff_installer_kind as a pointer and a length.
std::optional<InstallerKind> sniff(const std::string& bytes) {
  return sniff_installer_kind({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(InstallerKind, SniffsTheFirstBytes) {
  using K = InstallerKind;
  struct Case {
    std::string bytes;
    std::optional<K> kind;
  };
  // Byte strings are built with explicit lengths so that embedded zero bytes, as in the second MZ
  // case, survive. Exact prefixes matter: 7 of the package case's 8 bytes give no kind, and
  // lower-case "mz" is not an executable.
  for (const Case& c : {
           Case{std::string("PK\x03\x04", 4), K::kZipArchive},
           Case{std::string("PK\x05\x06rest", 8), K::kZipArchive},
           Case{std::string("PK\x07\x08", 4), K::kZipArchive},
           Case{std::string("PK00PK\x03\x04", 8), K::kZipArchive},
           Case{"MZ", K::kExecutable},
           Case{std::string("MZ\x90\x00", 4), K::kExecutable},
           Case{std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8), K::kPackage},
           Case{std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a", 7), std::nullopt},
           Case{"PK", std::nullopt},
           Case{"PK\x01\x02", std::nullopt},
           Case{"PK00PK\x03", std::nullopt},
           Case{"M", std::nullopt},
           Case{"", std::nullopt},
           Case{"#!/bin/sh\n", std::nullopt},
           Case{"mz", std::nullopt},
       }) {
    EXPECT_EQ(sniff(c.bytes), c.kind) << c.bytes;
  }
}

TEST(InstallerArguments, QuotesForAnNsisSetup) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  // Only empty text, or text with a space, a tab or a leading slash, gets wrapped; a quote on its
  // own is escaped in place, as in a\"b. n backslashes before a quote become 2n+1 followed by the
  // escaped quote (1 gives 3, 2 gives 5). A trailing backslash is doubled only when the text is
  // wrapped, as the two C: cases show.
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"", R"("")"},
           Case{"a b", R"("a b")"},
           Case{"a\tb", "\"a\tb\""},
           Case{"/silent", R"("/silent")"},
           Case{R"(C:\dir\)", R"(C:\dir\)"},
           Case{R"(C:\my dir\)", R"("C:\my dir\\")"},
           Case{R"(say "hi")", R"("say \"hi\"")"},
           Case{R"(a\"b)", R"(a\\\"b)"},
           Case{R"(a\\"b)", R"(a\\\\\"b)"},
           Case{R"(x\y)", R"(x\y)"},
       }) {
    EXPECT_EQ(escape_nsis_argument(c.argument), c.quoted) << c.argument;
  }
}

TEST(InstallerArguments, QuotesForAWindowsInstallerPackage) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  // Quotes are doubled and wrapped text uses doubled quotes, because these arguments end up inside
  // LAUNCHAPPARGS="..." below. A tab is left alone. For text starting with "-", only the part
  // after the first "=" is wrapped; without the dash, the whole text is wrapped.
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"", R"("""")"},
           Case{"/flag=x", "/flag=x"},
           Case{"a b", R"(""a b"")"},
           Case{"a\tb", "a\tb"},
           Case{"-name=some value", R"(-name=""some value"")"},
           Case{"-a=b=c d", R"(-a=""b=c d"")"},
           Case{"name=some value", R"(""name=some value"")"},
           Case{R"(say"hi)", R"(""say""""hi"")"},
       }) {
    EXPECT_EQ(escape_msi_argument(c.argument), c.quoted) << c.argument;
  }
}

TEST(InstallerArguments, ParameterTextsForTheThreeModes) {
  const std::vector<std::string> none;
  const std::vector<std::string> some = {"a b", "--flag"};
  // Passive and quiet put their switch and /R before /UPDATE /ARGS, while basic UI adds nothing.
  // Arguments follow /ARGS, each passed through escape_nsis_argument, so "a b" is wrapped and
  // --flag is not.
  EXPECT_EQ(nsis_parameters(InstallMode::kPassive, none), "/P /R /UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(InstallMode::kQuiet, none), "/S /R /UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(InstallMode::kBasicUi, none), "/UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(InstallMode::kPassive, some), R"(/P /R /UPDATE /ARGS "a b" --flag)");

  const std::string path = R"(C:\Temp\Veldrin Launcher-0.2.0-installer.msi)";
  // The path is quoted as it stands after /i, and the mode switch is /passive, /quiet or /qb+. The
  // launcher's arguments, quoted with escape_msi_argument and joined by a space, fill
  // LAUNCHAPPARGS, which stays "" when there are none.
  EXPECT_EQ(msi_parameters(InstallMode::kPassive, path, none),
            "/i \"" + path + "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
  EXPECT_EQ(msi_parameters(InstallMode::kQuiet, path, none),
            "/i \"" + path + "\" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
  EXPECT_EQ(msi_parameters(InstallMode::kBasicUi, path, some),
            "/i \"" + path +
                "\" /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"\"a b\"\" --flag\"");

  // Without a Windows directory, the bare program name is used; with one, the copy under its
  // System32 folder.
  EXPECT_EQ(msiexec_program(std::nullopt), "msiexec.exe");
  EXPECT_EQ(msiexec_program("C:\\Windows"), "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(parse_install_mode("passive"), InstallMode::kPassive);
  EXPECT_EQ(parse_install_mode("basicUi"), InstallMode::kBasicUi);
  EXPECT_EQ(parse_install_mode("quiet"), InstallMode::kQuiet);
  // parse_install_mode is case-sensitive and gives no mode for unknown text, unlike
  // configured_install_mode, which falls back to passive.
  EXPECT_EQ(parse_install_mode("Passive"), std::nullopt);
}

TEST(Utf8Text, ReplacesWhatIsNotValid) {
  EXPECT_EQ(to_valid_utf8("caf\xc3\xa9"), "caf\xc3\xa9");
  // Each byte that can't start or continue a valid sequence becomes one three-byte replacement.
  // The three surrogate bytes give three, the two overlong bytes give two, and a lone lead byte at
  // the end gives one.
  EXPECT_EQ(to_valid_utf8("a\xffz"), "a\xef\xbf\xbdz");
  EXPECT_EQ(to_valid_utf8("\xc3"), "\xef\xbf\xbd");
  EXPECT_EQ(to_valid_utf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // surrogate
  EXPECT_EQ(to_valid_utf8("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");                  // overlong
  EXPECT_TRUE(is_valid_utf8("\xf0\x9f\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));
}

}  // namespace
}  // namespace veldrin::updater
