#pragma once
// The parameter text handed to a launcher installer: the install mode's switches, what the
// installer needs to start the launcher again, and the launcher's own arguments quoted for
// the installer kind.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::updater {

enum class InstallMode { kBasicUi, kQuiet, kPassive };

// "basicUi", "quiet" or "passive"; nothing for another text.
std::optional<InstallMode> parse_install_mode(std::string_view text);

// Enclosed in double quotes when empty or holding a tab, space or "/"; a quote written as \"
// with the backslashes before it doubled; trailing backslashes doubled when enclosed.
std::string escape_nsis_argument(std::string_view argument);

// Empty: four double quotes. Without space or quote: unchanged. Otherwise quotes become four
// quotes and the whole (or, for "-name=value", the value) is enclosed in two quotes a side.
std::string escape_msi_argument(std::string_view argument);

// The mode's switches, "/UPDATE", "/ARGS" and each quoted argument, joined by spaces.
std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& launcher_arguments);

// "/i", the quoted package path, the mode's switch, "/promptrestart", "AUTOLAUNCHAPP=True" and
// LAUNCHAPPARGS="<quoted arguments joined by spaces>", joined by spaces.
std::string msi_parameters(InstallMode mode, std::string_view package_path,
                           const std::vector<std::string>& launcher_arguments);

// SYSTEMROOT's msiexec, or plain "msiexec.exe" when the variable is not set.
std::string msiexec_program(const std::optional<std::string>& system_root);

}  // namespace veldrin::updater
