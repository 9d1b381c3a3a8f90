#pragma once
// What the dispatcher target puts in place of the operating system's services. The
// definitions in platform_stand_ins.cpp are linked before the platform library, so its
// network client, keyring, process start and installer start are never linked in (a second
// definition would fail the link, not pass silently).

#include <filesystem>

namespace veldrin::fuzz {

// The one address the in-process network serves the game archive from; every other address
// answers 404.
inline constexpr const char* kServedArchiveUrl = "https://files.test/veldrin.zip";

// Loads the archive served at kServedArchiveUrl. Call once before the first input.
void serve_archive(const std::filesystem::path& file);

// Forgets every stored credential, so each input starts with an empty store.
void clear_credentials();

}  // namespace veldrin::fuzz
