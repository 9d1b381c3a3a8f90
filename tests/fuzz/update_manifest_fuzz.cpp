// The update manifest reader and the platform lookup. A manifest read has a version that
// writes back as a valid version, absolute addresses, and entries in one of the two forms;
// the lookup finds the entry of the first key present, or fails when none is.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "updater/update_manifest.h"
#include "updater/update_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldrin::updater;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto manifest = read_update_manifest(body);
  if (!manifest) return 0;
  auto version = parse_semantic_version(to_string(manifest->version));
  FUZZ_CHECK(version && compare(*version, manifest->version) == 0);
  FUZZ_CHECK(manifest->platforms.empty() || !manifest->everywhere);
  // The written form of an address reads back as itself.
  auto absolute = [](const UpdatePlatformEntry& entry) {
    auto again = parse_absolute_url(entry.url);
    return again && *again == entry.url;
  };
  if (manifest->everywhere) FUZZ_CHECK(absolute(*manifest->everywhere));
  for (const auto& [key, entry] : manifest->platforms) FUZZ_CHECK(absolute(entry));

  for (std::string_view bundle : {"", "appimage", "deb"}) {
    auto keys = platform_keys(bundle);
    FUZZ_CHECK(!keys.empty());
    auto found = find_platform_entry(*manifest, keys);
    const UpdatePlatformEntry* expected = manifest->everywhere ? &*manifest->everywhere : nullptr;
    for (const auto& key : keys) {
      if (expected != nullptr) break;
      for (const auto& [name, entry] : manifest->platforms) {
        if (name == key) {
          expected = &entry;
          break;
        }
      }
    }
    FUZZ_CHECK(found.has_value() == (expected != nullptr));
    if (found) FUZZ_CHECK(found->url == expected->url && found->signature == expected->signature);
  }
  return 0;
}
