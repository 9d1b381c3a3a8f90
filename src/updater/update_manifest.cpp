/*
 * Reads the endpoint's JSON answer into an UpdateManifest: a version, optional notes and pub_date,
 * then either a "platforms" object of entries or one top-level url and signature. platform_keys
 * builds the lookup keys for this build. find_platform_entry turns them into one entry, preferring
 * the top-level form.
 */
#include "updater/update_manifest.h"

#include "common/json.h"
#include "updater/rfc3339.h"
#include "updater/update_url.h"

namespace veldrin::updater {

namespace {

Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto found = object.find(key);
  // A missing key and a JSON null both read as no value.
  if (found == object.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return fail(std::string("the `") + key + "` field is not a string");
  return std::optional<std::string>{found->get<std::string>()};
}

Result<SemanticVersion> read_version(const Json& object) {
  // "name" stands in for "version". Having both fails, and so does having neither.
  bool has_version = object.contains("version"), has_name = object.contains("name");
  if (has_version && has_name) return fail("duplicate field `version`");
  if (!has_version && !has_name) return fail("missing field `version`");
  const Json& value = object.at(has_version ? "version" : "name");
  if (!value.is_string()) return fail("the `version` field is not a string");
  std::string_view text = value.get_ref<const std::string&>();
  while (text.starts_with('v')) text.remove_prefix(1);
  return parse_semantic_version(text);
}

Result<UpdatePlatformEntry> read_entry(const Json& object, const std::string& missing_url,
                                       const std::string& missing_signature) {
  // "url" is checked before "signature". The caller supplies the missing-field sentences, which
  // differ between platform entries and the top-level form.
  auto url = optional_text(object, "url");
  if (!url) return fail(url.error());
  if (!*url) return fail(missing_url);
  auto signature = optional_text(object, "signature");
  if (!signature) return fail(signature.error());
  if (!*signature) return fail(missing_signature);
  // The stored URL is the form returned by parse_absolute_url, not the raw text.
  Result<std::string> written = parse_absolute_url(**url);
  if (!written) return fail("the `url` field is not an absolute URL");
  return UpdatePlatformEntry{std::move(*written), std::move(**signature)};
}

}  // namespace

Result<UpdateManifest> read_update_manifest(std::string_view body) {
  // The reader takes a raw NUL byte for the end of its input; JSON text never holds one.
  Json document = body.find('\0') == std::string_view::npos ? Json::parse(body, nullptr, false)
                                                            : Json(Json::value_t::discarded);
  if (document.is_discarded()) return fail("the updater response is not JSON");
  if (!document.is_object()) return fail("the updater response is not an object");

  UpdateManifest manifest;
  Result<SemanticVersion> version = read_version(document);
  if (!version) return fail(version.error());
  manifest.version = std::move(*version);

  auto notes = optional_text(document, "notes");
  if (!notes) return fail(notes.error());
  manifest.notes = std::move(*notes);
  auto pub_date = optional_text(document, "pub_date");
  if (!pub_date) return fail(pub_date.error());
  if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
    return fail("the `pub_date` field is not an RFC 3339 date-time");
  }
  manifest.pub_date = std::move(*pub_date);

  auto platforms = document.find("platforms");
  // When "platforms" is present and not null, any top-level url and signature are ignored. An
  // empty object gives no entries, so every lookup fails later.
  if (platforms != document.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return fail("the `platforms` field is not an object");
    for (auto it = platforms->begin(); it != platforms->end(); ++it) {
      if (!it->is_object()) return fail("a platform entry is not an object");
      auto entry = read_entry(*it, "missing field `url`", "missing field `signature`");
      if (!entry) return fail(entry.error());
      manifest.platforms.emplace_back(it.key(), std::move(*entry));
    }
    return manifest;
  }
  auto entry = read_entry(document, "the `url` field was not set on the updater response",
                          "the `signature` field was not set on the updater response");
  if (!entry) return fail(entry.error());
  manifest.everywhere = std::move(*entry);
  return manifest;
}

// With a bundle type "deb", the keys are "<target>-<arch>-deb" and then "<target>-<arch>". An
// empty or unknown bundle type gives only the second.
std::vector<std::string> platform_keys(std::string_view bundle_type) {
  std::string base = std::string(kUpdateTarget) + "-" + kUpdateArch;
  std::vector<std::string> keys;
  if (!bundle_type.empty() && bundle_type != kUnknownBundleType) {
    keys.push_back(base + "-" + std::string(bundle_type));
  }
  keys.push_back(base);
  return keys;
}

Result<UpdatePlatformEntry> find_platform_entry(const UpdateManifest& manifest,
                                                const std::vector<std::string>& keys) {
  // A top-level entry answers every key.
  if (manifest.everywhere) return *manifest.everywhere;
  // Keys form the outer loop, so an earlier key wins over a later key whatever the entries' order.
  for (const std::string& key : keys) {
    for (const auto& [name, entry] : manifest.platforms) {
      if (name == key) return entry;
    }
  }
  return fail("the platform was not found on the updater response");
}

}  // namespace veldrin::updater
