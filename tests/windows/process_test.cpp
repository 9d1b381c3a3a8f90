// Starting a game and waiting for it under wine: the working folder, the bare command line
// and the exit status, negative for an exception status.

#include <windows.h>

#include <gtest/gtest.h>

#include "helpers.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace veldrin::platform {
namespace {

namespace fs = std::filesystem;
using windows_test::TempFolder;

// The probe's record is UTF-16, so halving the byte count gives the unit count.
std::wstring read_utf16(const fs::path& path) {
  std::string bytes = windows_test::read_file(path);
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

TEST(GameProcess, StartsInTheWorkingFolderAndReportsItsExitStatus) {
  TempFolder temp("process");
  // The folder name holds a space and a non-ASCII letter, and both must survive into the started
  // process.
  fs::path folder = temp.path() / L"Spiel \u00fcber Ordner";
  fs::create_directories(folder);
  fs::copy_file(windows_test::program_folder() / "child_probe.exe", folder / "game.exe");
  // The paths in the form the launch hands over: canonical.
  std::optional<fs::path> program = canonical_path(folder / "game.exe");
  std::optional<fs::path> working = canonical_path(folder);
  ASSERT_TRUE(program && working);
  fs::path out = temp.path() / "probe.txt";
  // The variable is set before the child starts, so the child sees it. The loop sets
  // VELDRIN_PROBE_EXIT the same way for each row.
  SetEnvironmentVariableW(L"VELDRIN_PROBE_OUT", out.c_str());

  struct Row {
    const wchar_t* exit_text;
    std::int32_t expected;
  };
  // 0xC0000005 is 3221225477 unsigned. Read as a signed 32-bit status it is 3221225477 -
  // 4294967296 = -1073741819.
  for (Row row : {Row{L"0", 0}, Row{L"7", 7}, Row{L"0xC0000005", -1073741819}}) {
    SetEnvironmentVariableW(L"VELDRIN_PROBE_EXIT", row.exit_text);
    std::optional<std::uint32_t> pid = spawn_game_process(*program, *working);
    ASSERT_TRUE(pid);
    EXPECT_NE(*pid, current_process_id());
    ProcessExit exit = wait_for_process(*pid);
    EXPECT_TRUE(exit.waited);
    EXPECT_EQ(exit.code, row.expected) << row.exit_text;

    // The record holds the working folder, a newline, then the command line. That command line
    // must be the quoted program path and nothing else.
    std::wstring record = read_utf16(out);
    std::size_t line_end = record.find(L'\n');
    ASSERT_NE(line_end, std::wstring::npos);
    EXPECT_TRUE(fs::equivalent(record.substr(0, line_end), folder));
    EXPECT_EQ(record.substr(line_end + 1), L"\"" + program->native() + L"\"");
  }
  SetEnvironmentVariableW(L"VELDRIN_PROBE_OUT", nullptr);
  SetEnvironmentVariableW(L"VELDRIN_PROBE_EXIT", nullptr);
}

TEST(GameProcess, AProgramThatCannotStartOrAnUnknownChildFails) {
  TempFolder temp("process-missing");
  std::filesystem::copy_file(windows_test::program_folder() / "child_probe.exe",
                             temp.path() / "game.exe");
  // A missing program or a missing working folder gives no process id.
  EXPECT_FALSE(spawn_game_process(temp.path() / "missing.exe", temp.path()));
  EXPECT_FALSE(spawn_game_process(temp.path() / "game.exe", temp.path() / "missing-folder"));
  // The test program is no child of itself, so waiting on it reports no wait.
  EXPECT_FALSE(wait_for_process(current_process_id()).waited);
}

}  // namespace
}  // namespace veldrin::platform
