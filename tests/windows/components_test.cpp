// The installation record and the game launch over the Windows platform forms: Windows
// paths in the record, the canonical (extended-length) executable and folder, and a real
// game process whose exit reaches the page as events.

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "common/json.h"
#include "filesystem/paths.h"
#include "game/game_launch.h"
#include "game/game_process_manager.h"
#include "helpers.h"
#include "installation/installation_queries.h"
#include "installation/installation_record.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using windows_test::TempFolder;

// Records events; waits for a number of them.
struct RecordingApp : host::AppHandle {
  // The mutex guards payloads; arrived is signalled after each emit so wait_for can check the
  // count again.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> payloads;
  host::ManagedStates managed;

  host::Window* get_main_window() override { return nullptr; }
  // The event name is dropped, and payloads are kept in order of arrival.
  void emit(std::string_view, std::string payload) override {
    std::lock_guard lock(mutex);
    payloads.push_back(std::move(payload));
    arrived.notify_all();
  }
  void exit(int) override {}
  const host::ManagedStates& states() const override { return managed; }

  // Blocks with no time limit until at least count payloads have arrived, then returns a copy; if
  // the game never reports, the test hangs here.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return payloads.size() >= count; });
    return payloads;
  }
};

class WindowsInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(game / "bin");
    // child_probe becomes the game, so a launch runs a real process that writes down its working
    // folder and command line.
    fs::copy_file(windows_test::program_folder() / "child_probe.exe", game / "bin" / "game.exe");
  }

  TempFolder temp{"components"};
  // The space in the folder name checks that such paths survive the record and the launch.
  fs::path game = temp.path() / L"Veldrin Spiel";
  fs::path data = temp.path() / "data" / "com.veldrin.launcher";
  installation::GameInstallMetadata record{"1.2.3", filesystem::path_to_text(game),
                                           "bin\\game.exe"};
};

TEST(PathToText, WindowsUnitsBecomeUtf8AndALoneSurrogateIsReplaced) {
  struct Row {
    std::wstring path;
    std::string text;
  };
  for (const Row& row : {
           Row{L"C:\\Spiele\\\u00fcber",
               "C:\\Spiele\\\xC3\xBC"
               "ber"},
           Row{L"C:\\\U0001F3AE", "C:\\\xF0\x9F\x8E\xAE"},
           Row{std::wstring(L"C:\\a") + wchar_t(0xD800) + L"b",
               "C:\\a\xEF\xBF\xBD"
               "b"},
           Row{std::wstring(L"C:\\") + wchar_t(0xDC00), "C:\\\xEF\xBF\xBD"},
       }) {
    EXPECT_EQ(filesystem::path_to_text(fs::path(row.path)), row.text);
  }
}

TEST_F(WindowsInstallation, RecordHoldsTheWindowsPathAndResolvesCanonically) {
  ASSERT_TRUE(installation::save_installation_record(data, record));
  std::string text = windows_test::read_file(installation::installation_record_path(data));
  // JSON escapes backslashes, so the separator before the folder name appears doubled in the file.
  EXPECT_NE(text.find("\\\\Veldrin Spiel\""), std::string::npos) << text;
  auto loaded = installation::load_installation_record(data);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->install_path, record.install_path);

  auto executable = installation::resolve_saved_executable(*loaded);
  ASSERT_TRUE(executable) << executable.error();
  auto folder = installation::find_repairable_installation(data);
  ASSERT_TRUE(folder) << folder.error();
  // The canonical folder carries the extended-length prefix \\?\.
  EXPECT_EQ(folder->native().substr(0, 4), L"\\\\?\\");
  EXPECT_EQ(executable->native(), folder->native() + L"\\bin\\game.exe");

  struct Row {
    const char* executable;
    const char* sentence;
  };
  // A parent escape or an absolute path is unsafe, a file that is not there is missing, and a
  // folder in place of a file is unavailable.
  for (Row row : {Row{"..\\game.exe", installation::kExecutablePathUnsafe},
                  Row{"C:\\game.exe", installation::kExecutablePathUnsafe},
                  Row{"bin\\missing.exe", installation::kExecutableMissing},
                  Row{"bin", installation::kExecutableUnavailable}}) {
    installation::GameInstallMetadata changed = record;
    changed.executable = row.executable;
    auto refused = installation::resolve_saved_executable(changed);
    ASSERT_FALSE(refused) << row.executable;
    EXPECT_EQ(refused.error(), row.sentence) << row.executable;
  }
}

TEST_F(WindowsInstallation, ReadyStateReportsTheCanonicalExecutableAndFreeSpace) {
  ASSERT_TRUE(installation::save_installation_record(data, record));
  auto info = installation::get_game_installation(data);
  ASSERT_TRUE(info) << info.error();
  Json json = to_json(*info);
  EXPECT_EQ(json["state"], "READY");
  EXPECT_EQ(json["installPath"], record.install_path);
  std::string executable = json["executablePath"].get<std::string>();
  EXPECT_TRUE(executable.starts_with("\\\\?\\")) << executable;
  EXPECT_TRUE(executable.ends_with("\\Veldrin Spiel\\bin\\game.exe")) << executable;
  // availableBytes is the free space, checked only to be an unsigned number.
  EXPECT_TRUE(json["availableBytes"].is_number_unsigned());
}

TEST_F(WindowsInstallation, GameStartsInItsFolderAndItsExitCodeIsReported) {
  ASSERT_TRUE(installation::save_installation_record(data, record));
  fs::path probe = temp.path() / "probe.txt";
  SetEnvironmentVariableW(L"VELDRIN_PROBE_OUT", probe.c_str());
  // wcstoul with base 0 reads the hex text in the probe. As a signed 32-bit value, 0xC0000005 is
  // 3221225477 − 4294967296 = −1073741819, which is the exitCode expected below.
  SetEnvironmentVariableW(L"VELDRIN_PROBE_EXIT", L"0xC0000005");
  RecordingApp app;
  auto manager = std::make_shared<game::GameProcessManager>();

  auto launched = game::launch_game(app, manager, data);
  ASSERT_TRUE(launched) << launched.error();
  // The two events are the STARTED and EXITED payloads, in that order.
  std::vector<std::string> payloads = app.wait_for(2);
  std::string pid = std::to_string(launched->pid);
  EXPECT_EQ(payloads[0], R"({"state":"STARTED","pid":)" + pid +
                             R"(,"gameVersion":"1.2.3","exitCode":null,"error":null})");
  EXPECT_EQ(payloads[1], R"({"state":"EXITED","pid":)" + pid +
                             R"(,"gameVersion":"1.2.3","exitCode":-1073741819,"error":null})");
  // Once the exit has been reported, the manager no longer counts the game as running.
  EXPECT_FALSE(*game::is_game_running(*manager));

  std::string record_bytes = windows_test::read_file(probe);
  // The probe wrote raw wchar_t units, so the byte count halves to the unit count, with wchar_t
  // two bytes wide on Windows.
  std::wstring recorded(reinterpret_cast<const wchar_t*>(record_bytes.data()),
                        record_bytes.size() / 2);
  // The first line is the working folder; fs::equivalent compares the files themselves, so a
  // prefix or different spelling of the path does not matter.
  EXPECT_TRUE(fs::equivalent(recorded.substr(0, recorded.find(L'\n')), game));
  // The variables are cleared so later tests do not inherit them.
  SetEnvironmentVariableW(L"VELDRIN_PROBE_OUT", nullptr);
  SetEnvironmentVariableW(L"VELDRIN_PROBE_EXIT", nullptr);
}

}  // namespace
}  // namespace veldrin
