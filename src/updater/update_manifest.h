#pragma once
// The update manifest that the endpoint answers with, and the platform lookup in it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "updater/semantic_version.h"

namespace veldrin::updater {

struct UpdatePlatformEntry {
  std::string url;        // absolute, in its written form
  std::string signature;  // base64 of a minisign signature file
};

struct UpdateManifest {
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // With "platforms": its entries in document order. Without: empty, and `everywhere` serves
  // every platform key.
  std::vector<std::pair<std::string, UpdatePlatformEntry>> platforms;
  std::optional<UpdatePlatformEntry> everywhere;
};

// Reads the body. Fails with a sentence naming the problem (never shown to the user): not a
// JSON object, no valid "version" (or "name"), a "pub_date" not RFC 3339, a relative URL, a
// missing "url" or "signature".
Result<UpdateManifest> read_update_manifest(std::string_view body);

// The keys this build looks for, in order: "<os>-<arch>-<bundle>" when the build records a
// packaging kind, then "<os>-<arch>".
std::vector<std::string> platform_keys(std::string_view bundle_type);

// The entry of the first key present; fails when none is.
Result<UpdatePlatformEntry> find_platform_entry(const UpdateManifest& manifest,
                                                const std::vector<std::string>& keys);

}  // namespace veldrin::updater
