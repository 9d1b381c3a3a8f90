#pragma once
// libsodium's functions, opened and initialised at the first signature check or update folder
// (see shared_library.h).

#include <sodium.h>

namespace veldrin::platform {

struct SodiumLibrary {
  decltype(&::sodium_base642bin) base642bin = nullptr;
  decltype(&::crypto_generichash) generichash = nullptr;
  decltype(&::crypto_sign_verify_detached) sign_verify_detached = nullptr;
  decltype(&::randombytes_uniform) randombytes_uniform = nullptr;
};

// The table once sodium_init has succeeded, or null when the library cannot be opened, lacks
// one of them or cannot start.
const SodiumLibrary* sodium_library();

}  // namespace veldrin::platform
