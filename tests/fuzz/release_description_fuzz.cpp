// The release description check, reached both from the page's JSON argument and from raw
// fields. A description that passes has an https address, a size, a SHA-256 in hex and an
// executable path that, joined to the install folder, stays inside it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "filesystem/paths.h"
#include "fuzz_check.h"
#include "installation/release_description.h"
#include "installation/safe_path.h"

namespace {

using veldrin::installation::RemoteGameVersion;

bool hex_digest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == text.npos;
}

// Lines: version, address, size in decimal, digest, then the executable (the rest).
RemoteGameVersion from_fields(std::string_view input) {
  RemoteGameVersion release;
  std::string* texts[] = {&release.version, &release.download_url, nullptr, &release.sha256};
  for (std::string* field : texts) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    if (field != nullptr) {
      *field = std::string(line);
    } else {
      for (char c : line) release.size = release.size * 10 + static_cast<unsigned char>(c) % 10;
    }
    input.remove_prefix(end == input.npos ? input.size() : end + 1);
  }
  release.executable = std::string(input);
  return release;
}

void check(const RemoteGameVersion& release) {
  auto verdict = veldrin::installation::validate_release_description(release);
  bool described = release.download_url.starts_with("https://") && release.size > 0 &&
                   hex_digest(release.sha256);
  bool safe = veldrin::installation::is_safe_relative_path(release.executable);
  FUZZ_CHECK(verdict.has_value() == (described && safe));
  if (!verdict && !described) {
    FUZZ_CHECK(verdict.error() == veldrin::installation::kManifestInvalid);
  }
  if (!safe) return;
  const std::filesystem::path base = "/install/folder";
  auto joined = veldrin::filesystem::join_relative_text(base, release.executable);
  FUZZ_CHECK(veldrin::filesystem::path_starts_with(joined, base));
  std::string_view rest = release.executable;
  for (;;) {
    std::size_t end = rest.find_first_of("/\\");
    FUZZ_CHECK(rest.substr(0, end) != "..");
    if (end == rest.npos) break;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    check(from_fields(input));
    return 0;
  }
  veldrin::Json argument = input.find('\0') == input.npos
                               ? veldrin::Json::parse(input, nullptr, false)
                               : veldrin::Json(veldrin::Json::value_t::discarded);
  if (argument.is_discarded()) return 0;
  auto release = veldrin::installation::read_game_argument(argument);
  if (release) check(*release);
  return 0;
}
