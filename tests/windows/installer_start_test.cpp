// The installer start for real: the shell starts our stand-in installer, which records the
// command line it received and how the system's parser splits it. This proves the
// parameter texts and their quoting end to end, and the SYSTEMROOT rule for msiexec.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "helpers.h"
#include "platform/installer_start.h"
#include "updater/installer_arguments.h"

namespace veldrin::platform {
namespace {

namespace fs = std::filesystem;
using updater::InstallMode;
using windows_test::TempFolder;

// The first line of the record file is the whole command line. Each later line is one argument as
// the system's parser split it.
struct Recorded {
  std::wstring command_line;
  std::vector<std::wstring> arguments;
};

// The installer outlives the start; its record appears once it has run.
std::optional<Recorded> wait_for_record(const fs::path& path) {
  // Polls every 50 ms, up to 1200 times, so about a minute. An empty or absent file after that
  // means no record.
  for (int attempt = 0; attempt < 1200 && !fs::exists(path); ++attempt) Sleep(50);
  std::string bytes = windows_test::read_file(path);
  if (bytes.empty()) return std::nullopt;
  // The record is UTF-16, and wchar_t is two bytes on Windows, so the unit count is half the byte
  // count.
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  Recorded recorded;
  std::size_t start = 0;
  // The first line found fills command_line and every later line appends an argument. The text
  // after the last newline is handled the same way below.
  for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    (recorded.command_line.empty() ? recorded.command_line : recorded.arguments.emplace_back()) =
        text.substr(start, end - start);
  }
  (recorded.command_line.empty() ? recorded.command_line : recorded.arguments.emplace_back()) =
      text.substr(start);
  return recorded;
}

// Converts UTF-8 to UTF-16 in two passes. The first pass asks for the unit count and the second
// fills the string.
std::wstring wide(const std::string& utf8) {
  int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), units);
  return out;
}

class InstallerStartTest : public ::testing::Test {
 protected:
  // The variable is set in this process so the started installer inherits it and knows where to
  // write; TearDown removes it again.
  void SetUp() override { SetEnvironmentVariableW(L"VELDRIN_RECORD_TO", record.c_str()); }
  void TearDown() override { SetEnvironmentVariableW(L"VELDRIN_RECORD_TO", nullptr); }

  TempFolder temp{"installer"};
  fs::path record = temp.path() / "record.txt";
};

TEST_F(InstallerStartTest, SetupReceivesTheNsisParametersWhole) {
  fs::path setup = temp.path() / "Veldrin Launcher-0.2.0-updater-AbC123" /
                   "Veldrin Launcher-0.2.0-installer.exe";
  fs::create_directories(setup.parent_path());
  fs::copy_file(windows_test::program_folder() / "installer_recorder.exe", setup);
  // The arguments hold a space, a leading slash, a trailing backslash, embedded quotes and an
  // empty string. Each must come back whole after quoting.
  std::vector<std::string> launcher_arguments = {
      "a b", "/silent", "plain", "C:\\dir with space\\", "say \"hi\"", ""};
  std::string parameters = updater::nsis_parameters(InstallMode::kPassive, launcher_arguments);

  ASSERT_TRUE(shell_installer_start().start({setup.string(), parameters}));
  std::optional<Recorded> recorded = wait_for_record(record);
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(recorded->command_line.ends_with(L" " + wide(parameters)))
      << "command line: " << fs::path(recorded->command_line).string();
  // The parser must give back the four NSIS switches, then each launcher argument unchanged.
  std::vector<std::wstring> expected = {L"/P", L"/R", L"/UPDATE", L"/ARGS"};
  for (const auto& argument : launcher_arguments) expected.push_back(wide(argument));
  EXPECT_EQ(recorded->arguments, expected);
}

TEST_F(InstallerStartTest, PackageGoesToMsiexecUnderSystemRoot) {
  // A system root of our own whose msiexec is the recorder.
  fs::path system_root = temp.path() / "Windows Root";
  fs::create_directories(system_root / "System32");
  fs::copy_file(windows_test::program_folder() / "installer_recorder.exe",
                system_root / "System32" / "msiexec.exe");
  // SYSTEMROOT points at the fake root only for the msiexec_program call and is restored right
  // after.
  const char* saved = std::getenv("SYSTEMROOT");
  std::string saved_root = saved != nullptr ? saved : "";
  _putenv_s("SYSTEMROOT", system_root.string().c_str());
  std::string program = updater::msiexec_program(std::getenv("SYSTEMROOT"));
  _putenv_s("SYSTEMROOT", saved_root.c_str());
  EXPECT_EQ(fs::path(program), system_root / "System32" / "msiexec.exe");

  std::string package = (temp.path() / "Veldrin Launcher-0.2.0-installer.msi").string();
  std::string parameters =
      updater::msi_parameters(InstallMode::kPassive, package, {"--mode=a b", "", "plain"});
  // Inside the quoted LAUNCHAPPARGS value each quote is doubled. So --mode=a b becomes --mode=""a
  // b"", the empty argument becomes four quotes, and plain stays bare.
  EXPECT_EQ(parameters, "/i \"" + package +
                            "\" /passive /promptrestart AUTOLAUNCHAPP=True "
                            "LAUNCHAPPARGS=\"--mode=\"\"a b\"\" \"\"\"\" plain\"");

  ASSERT_TRUE(shell_installer_start().start({program, parameters}));
  std::optional<Recorded> recorded = wait_for_record(record);
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(recorded->command_line.ends_with(L" " + wide(parameters)))
      << "command line: " << fs::path(recorded->command_line).string();
  // Only the first five arguments are compared one by one; the LAUNCHAPPARGS part is checked as
  // text by the ends_with above.
  ASSERT_GE(recorded->arguments.size(), 5u);
  EXPECT_EQ(recorded->arguments[0], L"/i");
  EXPECT_EQ(recorded->arguments[1], wide(package));
  EXPECT_EQ(recorded->arguments[2], L"/passive");
  EXPECT_EQ(recorded->arguments[3], L"/promptrestart");
  EXPECT_EQ(recorded->arguments[4], L"AUTOLAUNCHAPP=True");
}

TEST_F(InstallerStartTest, AMissingProgramIsNotStarted) {
  // A program that does not exist must fail with kInstallerNotStarted instead of leaving the test
  // waiting for a record.
  Status started = shell_installer_start().start({(temp.path() / "missing.exe").string(), "/S"});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), kInstallerNotStarted);
}

}  // namespace
}  // namespace veldrin::platform
