#include "platform/sodium_library.h"

#include "platform/shared_library.h"

namespace veldrin::platform {

const SodiumLibrary* sodium_library() {
  return library_table<SodiumLibrary>(
      VELDRIN_SODIUM_SONAME, [](FunctionBinder& bind, SodiumLibrary& table) {
        decltype(&::sodium_init) init = nullptr;
        bind(init, "sodium_init");
        bind(table.base642bin, "sodium_base642bin");
        bind(table.generichash, "crypto_generichash");
        bind(table.sign_verify_detached, "crypto_sign_verify_detached");
        bind(table.randombytes_uniform, "randombytes_uniform");
        // Its random numbers and its faster code paths are chosen here; a library that cannot
        // start counts as missing.
        if (bind.complete && init() < 0) bind.complete = false;
      });
}

}  // namespace veldrin::platform
