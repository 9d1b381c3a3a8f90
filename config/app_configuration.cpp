/*
 * Builds the launcher's start-up context from compiled-in constants: one default window, the
 * updater settings, the version split into numbers, the command table and the drawn icon. A
 * version that does not parse ends the process through fatal_error.
 */
#include "config/app_configuration.h"

#include <charconv>

#include "common/fatal.h"
#include "config/build_constants.h"
#include "config/update_configuration.h"

namespace veldrin::config {

namespace {

// "major.minor.patch" with nothing before, between or after.
bool parse_version(std::string_view text, PackageIdentity& identity) {
  int* parts[] = {&identity.major, &identity.minor, &identity.patch};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return false;
      ++at;
    }
    // from_chars accepts a leading "-" for int, so the sign check is what rejects "1.-2.3". It
    // stops at the first non-digit and leaves the next check to judge what follows, so "1..3"
    // fails there.
    const auto [next, error] = std::from_chars(at, end, *parts[i]);
    if (error != std::errc() || *parts[i] < 0) return false;
    at = next;
  }
  // Nothing may follow the patch number: "1.2.3" passes, while "1.2.3-rc" and "1.2" fail.
  return at == end;
}

}  // namespace

Json update_plugin_settings(std::string_view update_host, std::string_view public_key) {
  Json updater = Json::object();
  updater["endpoints"] = Json::array({update_endpoint(update_host)});
  updater["pubkey"] = std::string(public_key);
  updater["windows"] = Json{{"installMode", kUpdateInstallMode}};
  Json settings = Json::object();
  settings["updater"] = std::move(updater);
  return settings;
}

ApplicationContext build_app_context(const EmbeddedAssetSet& assets) {
  ApplicationContext context;
  context.configuration.version = kLauncherVersion;
  context.configuration.windows.push_back(WindowSettings{});
  context.configuration.plugin_settings = update_plugin_settings(kUpdateHost, kUpdatePublicKey);
  // Only the address is kept, so the asset set must outlive the context.
  context.assets = &assets;
  if (!parse_version(context.configuration.version, context.identity)) {
    fatal_error("The launcher version \"" + context.configuration.version +
                "\" is not a semantic version.");
  }
  context.allowed_commands = &allowed_command_table();
  context.icon = draw_window_icon();
  return context;
}

}  // namespace veldrin::config
