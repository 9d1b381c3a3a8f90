/*
 * Checks the updater's public key and endpoint template, and hands out the values compiled into
 * the build. Unicode white space is trimmed only to test whether the key is blank, and the strings
 * are kept as given.
 */
#include "updater/update_settings.h"

#include <array>
#include <cstddef>

#include "config/build_constants.h"
#include "config/update_configuration.h"

namespace veldrin::updater {

// Generated at build time from VELDRIN_UPDATE_EXTRA_ROOTS.
extern const unsigned char kUpdateExtraRootsPem[];
extern const std::size_t kUpdateExtraRootsPemSize;

namespace {

// The white-space characters of Unicode, in UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
    "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
    "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
    "\xe3\x80\x80"};

bool strip_front(std::string_view& text) {
  for (std::string_view space : kWhiteSpace) {
    // Only the first matching entry is removed per call. UTF-8 sequences are prefix-free, so at
    // most one entry can match at a position.
    if (text.starts_with(space)) {
      text.remove_prefix(space.size());
      return true;
    }
  }
  return false;
}

bool strip_back(std::string_view& text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.ends_with(space)) {
      text.remove_suffix(space.size());
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  while (strip_front(text)) {
  }
  while (strip_back(text)) {
  }
  return text;
}

Result<LauncherUpdateSettings> load_update_settings(std::string_view pubkey,
                                                    std::string_view endpoint) {
  // A key made only of white space counts as missing. A key that passes is stored untrimmed.
  if (trim_unicode_white_space(pubkey).empty()) return fail(kUpdatesNotConfigured);
  // The template must end with the placeholder exactly, so white space after it fails.
  if (!endpoint.ends_with("{{current_version}}")) return fail(kUpdatesNotConfigured);
  return LauncherUpdateSettings{std::string(pubkey), std::string(endpoint)};
}

std::string compiled_in_endpoint() { return config::update_endpoint(config::kUpdateHost); }

std::string compiled_in_public_key() { return config::kUpdatePublicKey; }

std::string compiled_in_extra_roots() {
  // The copy goes by the stored size, so the embedded bytes need no terminator and may contain
  // NULs.
  return std::string(reinterpret_cast<const char*>(kUpdateExtraRootsPem), kUpdateExtraRootsPemSize);
}

}  // namespace veldrin::updater
