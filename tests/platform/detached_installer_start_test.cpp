/*
 * Starts throwaway shell scripts through detached_installer_start and inspects what they record
 * about themselves. Each script writes its report to a temporary name and then renames it, so the
 * polling loop sees the report only once it is complete. The tests check the script's session, its
 * argument count, its inherited descriptors and its environment, and check that a program that
 * cannot run makes start itself return an error. Each test gets its own folder from the fixture,
 * and the fixture removes that folder when the test ends.
 */
#include "platform/installer_start.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/environment.h"

namespace veldrin::platform {
namespace {

class DetachedInstallerStartTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, which is why path.data() is handed over writable. If no
  // unique folder can be made, the process aborts and no test runs with a shared folder.
  DetachedInstallerStartTest() {
    std::string path = (std::filesystem::temp_directory_path() / "veldrin-start-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) std::abort();
    folder = path;
  }
  // remove_all also runs after a failed assertion, so scripts and reports do not pile up in the
  // temp folder.
  ~DetachedInstallerStartTest() override { std::filesystem::remove_all(folder); }

  std::filesystem::path write_program(const std::string& name, const std::string& text) {
    std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    // owner_all includes execute permission, which the scripts need so they can be run directly
    // through their #! line.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  std::filesystem::path folder;
};

TEST_F(DetachedInstallerStartTest, RunsInASessionOfItsOwnWithOnlyTheStandardDescriptors) {
  const std::string report = (folder / "report").string();
  // ls lists the descriptors it inherited (plus its own listing, 3); the marker file is
  // written last so the test never reads a half report.
  std::filesystem::path program = write_program("installer",
                                                "#!/bin/sh\n"
                                                "ls /proc/self/fd | sort -n | tr '\\n' ' ' > '" +
                                                    report +
                                                    ".fd'\n"
                                                    "ps -o sid= -p $$ | tr -d ' ' > '" +
                                                    report +
                                                    ".sid'\n"
                                                    "printf '%s\\n' \"$$\" \"$#\" \"$1\" > '" +
                                                    report +
                                                    ".tmp'\n"
                                                    "mv '" +
                                                    report + ".tmp' '" + report + "'\n");
  // This descriptor is open while start runs and is closed only after start returns. A descriptor
  // leak into the child would therefore show up as an extra number in the .fd report.
  int inheritable = open("/dev/null", O_RDONLY);  // no O_CLOEXEC: must still not reach it
  // Being at least 3 keeps it apart from the standard descriptors. If it leaked, the listing would
  // read "0 1 2 3 4 " instead of the expected "0 1 2 3 ".
  ASSERT_GE(inheritable, 3);
  // The whole parameter string goes in as a single argument, spaces and quotes included. The
  // script's $# and $1 then show whether it stayed whole.
  ASSERT_TRUE(detached_installer_start().start({program.string(), R"(/P /R /UPDATE /ARGS "a b")"}));
  close(inheritable);

  // Waits at most 500 × 10 ms, that is 5 s, for the renamed report, because start returns before
  // the detached script has done its work.
  for (int i = 0; i < 500 && !std::filesystem::exists(report); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::istringstream args(read(report));
  std::string pid, count, first;
  std::getline(args, pid);
  std::getline(args, count);
  std::getline(args, first);
  // A session of its own (made by the intermediate process, which then left).
  std::string session = read(report + ".sid");
  // The script's session differs both from the test's session and from a session the test process
  // would lead.
  EXPECT_NE(session, std::to_string(getsid(0)) + "\n");
  EXPECT_NE(session, std::to_string(getpid()) + "\n");
  EXPECT_EQ(count, "1");  // the parameter text arrives whole
  EXPECT_EQ(first, R"(/P /R /UPDATE /ARGS "a b")");
  EXPECT_EQ(read(report + ".fd"), "0 1 2 3 ");
}

// set_own_environment_default fills in only a variable that is not already set. So here only
// VELDRIN_TEST_LAUNCHERS_OWN counts as the launcher's own, and the started program must see the
// user's value but not the launcher's.
TEST_F(DetachedInstallerStartTest, GetsTheEnvironmentTheLauncherWasGiven) {
  // One variable the launcher sets for itself, one the user had already set to their own value.
  unsetenv("VELDRIN_TEST_LAUNCHERS_OWN");
  setenv("VELDRIN_TEST_USERS_CHOICE", "user", 1);
  set_own_environment_default("VELDRIN_TEST_LAUNCHERS_OWN", "launcher");
  set_own_environment_default("VELDRIN_TEST_USERS_CHOICE", "launcher");
  ASSERT_STREQ(getenv("VELDRIN_TEST_LAUNCHERS_OWN"), "launcher");
  ASSERT_STREQ(getenv("VELDRIN_TEST_USERS_CHOICE"), "user");

  const std::string report = (folder / "report").string();
  std::filesystem::path program =
      write_program("installer", "#!/bin/sh\nenv > '" + report + ".tmp'\nmv '" + report +
                                     ".tmp' '" + report + "'\n");
  ASSERT_TRUE(detached_installer_start().start({program.string(), ""}));
  for (int i = 0; i < 500 && !std::filesystem::exists(report); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::set<std::string> entries;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) entries.insert(line);
  // PATH is always present in env output, so a missing PATH line means the report was never read.
  // That is why this assertion carries the "no report" message.
  ASSERT_TRUE(entries.contains(std::string("PATH=") + getenv("PATH"))) << "no report";
  EXPECT_TRUE(entries.contains("VELDRIN_TEST_USERS_CHOICE=user"));
  // A value the launcher set for itself is left out of the installer's environment, even though
  // the launcher's own getenv still returns it.
  EXPECT_FALSE(entries.contains("VELDRIN_TEST_LAUNCHERS_OWN=launcher"));
}

TEST_F(DetachedInstallerStartTest, AProgramThatCannotRunFailsTheStart) {
  // The file is executable but holds only a Windows header. The other two candidates are a path
  // that does not exist and a bare name with no folder.
  std::filesystem::path windows_setup = write_program("setup.exe", std::string("MZ\x90\x00", 4));
  for (const std::string& program :
       {windows_setup.string(), (folder / "missing.exe").string(), std::string("msiexec.exe")}) {
    // For each of the three, start must return the error itself, so the failure reaches the caller
    // instead of dying unseen in the detached child.
    Status started = detached_installer_start().start({program, "/P /R /UPDATE /ARGS"});
    ASSERT_FALSE(started) << program;
    EXPECT_EQ(started.error(), "The installer could not be started.");
  }
}

}  // namespace
}  // namespace veldrin::platform
