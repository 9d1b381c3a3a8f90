/*
 * Stands in for the platform services so a fuzz target runs without network, keyring or processes.
 * Credentials live in one mutex-guarded map keyed by service and user. Installer starts always
 * fail. Process calls return fixed ids and an immediate clean exit. https_get serves the bytes
 * that serve_archive loaded at kServedArchiveUrl and answers 404 with a short text everywhere
 * else. If serve_archive has not run, the served URL answers 200 with an empty body.
 * clear_credentials empties the shared store between inputs.
 */
#include "platform_stand_ins.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/credential_store.h"
#include "platform/https_client.h"
#include "platform/installer_start.h"
#include "platform/process.h"

namespace veldrin::fuzz {

namespace {

// A function-local static, so the bytes exist on first use from either namespace. serve_archive
// fills it and https_get reads it by reference.
std::vector<std::uint8_t>& served_archive() {
  static std::vector<std::uint8_t> bytes;
  return bytes;
}

class MemoryCredentialStore : public platform::CredentialStore {
 public:
  Status open() override { return ok(); }
  Result<std::optional<std::string>> read_secret(
      const platform::CredentialAddress& address) override {
    std::lock_guard lock(mutex_);
    // The key is the (service, user) pair, so the same service under two users holds two separate
    // secrets.
    auto found = secrets_.find(key(address));
    // A missing secret is a success holding an empty optional, not a failure.
    if (found == secrets_.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  Status write_secret(const platform::CredentialAddress& address, std::string_view text) override {
    std::lock_guard lock(mutex_);
    // Replaces any earlier secret at the same key.
    secrets_[key(address)] = std::string(text);
    return ok();
  }
  Status delete_secret(const platform::CredentialAddress& address) override {
    std::lock_guard lock(mutex_);
    // erase returns the count removed, so deleting an absent secret fails instead of passing
    // silently.
    if (secrets_.erase(key(address)) == 0) return fail("The credential could not be removed.");
    return ok();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    secrets_.clear();
  }

 private:
  static std::pair<std::string, std::string> key(const platform::CredentialAddress& address) {
    return {address.service, address.user};
  }
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

// The one store shared by system_credential_store and clear_credentials, so a clear reaches what
// the code under test wrote.
MemoryCredentialStore& memory_store() {
  static MemoryCredentialStore store;
  return store;
}

// Refuses every start: an update the fuzzer got verified must still not run anything.
class RefusingInstallerStart : public platform::InstallerStart {
 public:
  Status start(const platform::InstallerLaunch&) override {
    return fail(platform::kInstallerNotStarted);
  }
};

}  // namespace

void serve_archive(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  FUZZ_CHECK(in.good());
  // istreambuf_iterator copies raw bytes without skipping white space, and assign drops the
  // previously served archive.
  served_archive().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void clear_credentials() { memory_store().clear(); }

}  // namespace veldrin::fuzz

namespace veldrin::platform {

CredentialStore& system_credential_store() { return fuzz::memory_store(); }

InstallerStart& system_installer_start() {
  static fuzz::RefusingInstallerStart start;
  return start;
}

std::uint32_t current_process_id() { return 1; }

// A game "starts" with a made-up id and has ended by the time it is waited for.
std::optional<std::uint32_t> spawn_game_process(const std::filesystem::path&,
                                                const std::filesystem::path&) {
  return 4242;
}

ProcessExit wait_for_process(std::uint32_t) { return {true, 0}; }

// The archive at its one address, in two chunks so a run crosses a chunk boundary; 404
// everywhere else. The request's limits and callbacks are honoured as the real client does.
HttpsOutcome https_get(const HttpsRequest& request, HttpsCallbacks& callbacks) {
  // Cancellation is checked only here, before any head exists, so a cancelled request returns an
  // empty head.
  if (callbacks.keep_going && !callbacks.keep_going()) return {HttpsEnd::kCancelled, {}};
  const bool found = request.url == fuzz::kServedArchiveUrl;
  static const std::vector<std::uint8_t> kNotFound = {'n', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'};
  const std::vector<std::uint8_t>& body = found ? fuzz::served_archive() : kNotFound;
  // The content length is the body size: 9 for the not-found text.
  HttpsHead head{found ? 200 : 404, body.size(), {{"Content-Type", "application/octet-stream"}}};
  HttpsOutcome outcome{HttpsEnd::kComplete, head};
  // on_head runs before the size limit, so a caller sees the head even when the result is
  // kTooLarge.
  if (callbacks.on_head && !callbacks.on_head(head)) return {HttpsEnd::kStopped, head};
  if (request.max_body_bytes && body.size() > *request.max_body_bytes) {
    return {HttpsEnd::kTooLarge, head};
  }
  // A 5-byte archive gives chunks of 2 and 3 bytes. A 1-byte body leaves an empty first chunk,
  // which is skipped, so on_chunk runs once. An empty body gives no chunk at all.
  const std::size_t half = body.size() / 2;
  for (std::span<const std::uint8_t> chunk :
       {std::span(body).first(half), std::span(body).subspan(half)}) {
    if (chunk.empty()) continue;
    if (callbacks.on_chunk && !callbacks.on_chunk(chunk)) return {HttpsEnd::kStopped, head};
  }
  return outcome;
}

}  // namespace veldrin::platform
