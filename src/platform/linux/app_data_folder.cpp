/*
 * Finds the per-user launcher data folder on Linux: an absolute XDG_DATA_HOME, else
 * HOME/.local/share, else the passwd entry's home/.local/share, with the application identifier
 * appended; the passwd entry is read only when neither variable settles it.
 */
#include "platform/app_data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace veldrin::platform {

namespace {

bool is_set(const char* value) { return value != nullptr && value[0] != '\0'; }

// The passwd entry's home, looked up without the static buffer of getpwuid.
std::string passwd_home() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no suggested size; 16384 bytes are used then.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A failed or missing entry gives an empty text, which launcher_data_folder_from treats as
  // unset.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

Result<std::filesystem::path> launcher_data_folder_from(const char* xdg_data_home, const char* home,
                                                        const char* passwd_home) {
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored and HOME is used instead.
  if (is_set(xdg_data_home) && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (is_set(home)) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else if (is_set(passwd_home)) {
    base = std::filesystem::path(passwd_home) / ".local" / "share";
  } else {
    return fail(kLauncherDataUnavailable);
  }
  return base / kApplicationIdentifier;
}

Result<std::filesystem::path> launcher_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Mirrors the first two branches of launcher_data_folder_from.
  if ((is_set(xdg) && xdg[0] == '/') || is_set(home)) {
    return launcher_data_folder_from(xdg, home, nullptr);
  }
  std::string from_passwd = passwd_home();
  return launcher_data_folder_from(xdg, home, from_passwd.c_str());
}

}  // namespace veldrin::platform
