/*
 * Checks a release description's address scheme, size, digest text and executable path, and fails
 * with the manifest sentence of the first group that fails.
 */
#include "installation/release_description.h"

#include "installation/safe_path.h"

namespace veldrin::installation {

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly 64 hexadecimal digits in either case are accepted; 63 or 65 characters, or a single 'g',
// fail.
bool is_sha256_text(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

}  // namespace

Status validate_release_description(const RemoteGameVersion& release) {
  bool https = release.download_url.size() >= 8 && release.download_url.starts_with("https://");
  if (!https || release.size == 0 || !is_sha256_text(release.sha256)) {
    return fail(kManifestInvalid);
  }
  if (!is_safe_relative_path(release.executable)) return fail(kManifestUnsafeExecutable);
  return ok();
}

}  // namespace veldrin::installation
