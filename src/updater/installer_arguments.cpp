/*
 * Builds the parameter strings for the two installer kinds from an install mode and the launcher's
 * arguments. Each argument is quoted by its kind's escaper, and then join puts the parts together
 * with single spaces. msi_parameters places the whole quoted argument list inside
 * LAUNCHAPPARGS="...".
 */
#include "updater/installer_arguments.h"

namespace veldrin::updater {

namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

}  // namespace

std::optional<InstallMode> parse_install_mode(std::string_view text) {
  if (text == "basicUi") return InstallMode::kBasicUi;
  if (text == "quiet") return InstallMode::kQuiet;
  if (text == "passive") return InstallMode::kPassive;
  return std::nullopt;
}

std::string escape_nsis_argument(std::string_view argument) {
  bool enclose = argument.empty() || argument.find_first_of("\t /") != std::string_view::npos;
  std::string out = enclose ? "\"" : "";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // A quote after n backslashes becomes 2n+1 backslashes and the quote, so x\"y (not enclosed)
      // gives x\\\"y.
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(enclose ? 2 * backslashes : backslashes, '\\');
  if (enclose) out += '"';
  return out;
}

std::string escape_msi_argument(std::string_view argument) {
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string quoted;
  for (char c : argument) {
    if (c == '"') {
      quoted += "\"\"\"\"";
    } else {
      quoted += c;
    }
  }
  std::size_t equals = quoted.find('=');
  // For -dir=C:\My Games the result is -dir=""C:\My Games"": only the text after the first "=" is
  // enclosed.
  if (quoted.starts_with('-') && equals != std::string::npos) {
    return quoted.substr(0, equals) + "=\"\"" + quoted.substr(equals + 1) + "\"\"";
  }
  return "\"\"" + quoted + "\"\"";
}

std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& launcher_arguments) {
  std::vector<std::string> parts;
  // basicUi adds nothing before /UPDATE; quiet and passive each add their own switch and /R.
  if (mode == InstallMode::kQuiet) parts = {"/S", "/R"};
  if (mode == InstallMode::kPassive) parts = {"/P", "/R"};
  parts.push_back("/UPDATE");
  parts.push_back("/ARGS");
  for (const auto& argument : launcher_arguments) parts.push_back(escape_nsis_argument(argument));
  return join(parts);
}

std::string msi_parameters(InstallMode mode, std::string_view package_path,
                           const std::vector<std::string>& launcher_arguments) {
  // Every mode other than basicUi and quiet, which leaves passive, maps to /passive.
  const char* mode_switch = mode == InstallMode::kBasicUi ? "/qb+"
                            : mode == InstallMode::kQuiet ? "/quiet"
                                                          : "/passive";
  std::vector<std::string> quoted;
  for (const auto& argument : launcher_arguments) quoted.push_back(escape_msi_argument(argument));
  return join({"/i", "\"" + std::string(package_path) + "\"", mode_switch, "/promptrestart",
               "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"" + join(quoted) + "\""});
}

std::string msiexec_program(const std::optional<std::string>& system_root) {
  if (!system_root) return "msiexec.exe";
  // The root is joined as given, so C:\Windows gives C:\Windows\System32\msiexec.exe.
  return *system_root + "\\System32\\msiexec.exe";
}

}  // namespace veldrin::updater
