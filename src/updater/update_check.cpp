/*
 * Prepares the update client from the settings and asks its endpoints whether a newer build is
 * published. configure_update_client checks the endpoint and the running version once.
 * check_for_update then tries each endpoint through ask_endpoint, which makes one HTTPS GET
 * bounded by the client's time limit and by kManifestMaxBytes, then reads the manifest. The first
 * manifest found is searched for this build's platform entry, and its version is compared with the
 * running one.
 */
#include "updater/update_check.h"

#include <cstdint>

#include "config/build_constants.h"
#include "updater/update_manifest.h"
#include "updater/update_url.h"

namespace veldrin::updater {

namespace {

constexpr const char* kCheckFailed = "The update check failed.";
constexpr const char* kReleaseNotFound = "No update release was found.";

// The answer is held in memory to be read; a real manifest is a few KiB.
constexpr std::uint64_t kManifestMaxBytes = std::uint64_t{1} << 20;

// What one endpoint answered.
struct EndpointAnswer {
  // kOtherStatus is a status outside 200-299. It differs from kFailure only in how
  // check_for_update chooses its sentence.
  enum class Kind { kNoUpdate, kManifest, kFailure, kOtherStatus } kind;
  std::optional<UpdateManifest> manifest;
};

EndpointAnswer ask_endpoint(const UpdateClient& client, const std::string& endpoint) {
  Result<std::string> url =
      check_request_url(endpoint, to_string(client.current_version), client.bundle_type);
  if (!url) return {EndpointAnswer::Kind::kFailure, {}};

  platform::HttpsRequest request;
  request.url = *url;
  request.extra_headers = {{"accept", "application/json"}, {"user-agent", client.user_agent}};
  request.trust = client.trust;
  request.follow_https_redirects = true;
  request.environment = client.environment;
  request.max_body_bytes = kManifestMaxBytes;

  // One deadline covers the whole request. Both on_chunk and keep_going return false once it has
  // passed, which ends the transfer without kComplete.
  auto deadline = std::chrono::steady_clock::now() + client.time_limit;
  long status = 0;
  std::string body;
  platform::HttpsCallbacks callbacks;
  callbacks.on_head = [&](const platform::HttpsHead& head) {
    status = head.status;
    // A 204 or a status outside 200-299 is judged without its body.
    return status >= 200 && status <= 299 && status != 204;
  };
  callbacks.on_chunk = [&](std::span<const std::uint8_t> chunk) {
    body.append(chunk.begin(), chunk.end());
    return std::chrono::steady_clock::now() < deadline;
  };
  callbacks.keep_going = [&] { return std::chrono::steady_clock::now() < deadline; };
  platform::HttpsOutcome outcome = platform::https_get(request, callbacks);

  // No head means nothing was answered at all, for example no connection or a refused certificate.
  if (!outcome.head) return {EndpointAnswer::Kind::kFailure, {}};
  // 204 is tested before the range test because 204 lies inside 200-299.
  if (status == 204) return {EndpointAnswer::Kind::kNoUpdate, {}};
  if (status < 200 || status > 299) return {EndpointAnswer::Kind::kOtherStatus, {}};
  if (outcome.end != platform::HttpsEnd::kComplete) return {EndpointAnswer::Kind::kFailure, {}};
  Result<UpdateManifest> manifest = read_update_manifest(body);
  if (!manifest) return {EndpointAnswer::Kind::kFailure, {}};
  return {EndpointAnswer::Kind::kManifest, std::move(*manifest)};
}

}  // namespace

std::string update_user_agent() {
  return std::string("veldrin-launcher/") + config::kLauncherVersion;
}

Result<UpdateClient> configure_update_client(const LauncherUpdateSettings& settings,
                                             std::chrono::seconds time_limit,
                                             const UpdaterDependencies& dependencies) {
  Result<std::string> endpoint = parse_absolute_url(settings.endpoint);
  // Besides being absolute, the URL's scheme must read exactly "https".
  if (!endpoint || url_scheme(*endpoint) != "https") return fail(kConfigurationInvalid);
  Result<SemanticVersion> current = parse_semantic_version(dependencies.current_version);
  if (!current) return fail(kServiceUnavailable);
  UpdateClient client;
  // The settings give a single endpoint, so the loop in check_for_update runs once for a client
  // made here.
  client.endpoints = {std::move(*endpoint)};
  client.pubkey = settings.pubkey;
  client.time_limit = time_limit;
  client.current_version = std::move(*current);
  client.bundle_type = dependencies.bundle_type;
  client.user_agent = update_user_agent();
  client.trust = dependencies.trust;
  client.environment = dependencies.environment;
  return client;
}

Result<std::optional<OfferedUpdate>> check_for_update(const UpdateClient& client) {
  bool failure_remembered = false;
  std::optional<UpdateManifest> manifest;
  for (const std::string& endpoint : client.endpoints) {
    EndpointAnswer answer = ask_endpoint(client, endpoint);
    // A 204 from any endpoint ends the check with no update, even when earlier endpoints failed.
    if (answer.kind == EndpointAnswer::Kind::kNoUpdate) return std::optional<OfferedUpdate>{};
    if (answer.kind == EndpointAnswer::Kind::kFailure) failure_remembered = true;
    if (answer.kind == EndpointAnswer::Kind::kManifest) {
      manifest = std::move(answer.manifest);
      break;
    }
  }
  // If every endpoint answered, say, 404, failure_remembered stays false and the sentence is
  // kReleaseNotFound. A single kFailure turns it into kCheckFailed.
  if (!manifest) return fail(failure_remembered ? kCheckFailed : kReleaseNotFound);

  // The entry is looked up whether or not the version is newer.
  Result<UpdatePlatformEntry> entry =
      find_platform_entry(*manifest, platform_keys(client.bundle_type));
  if (!entry) return fail(kCheckFailed);
  // Because the entry is looked up first, a manifest with no entry for this platform fails even
  // when its version is not newer. An equal version gives nothing.
  if (!is_newer(manifest->version, client.current_version)) return std::optional<OfferedUpdate>{};
  return std::optional<OfferedUpdate>{OfferedUpdate{
      std::move(manifest->version), std::move(entry->url), std::move(entry->signature)}};
}

}  // namespace veldrin::updater
