#pragma once
// While it lives, the HTTPS client looks its library up by a name no library has, as on a
// system without it; the build's own comes back when it ends.

#include <string>

#include "platform/https_client.h"

namespace veldrin::testing {

struct MissingNetworkLibrary {
  static constexpr const char* kFileName = "libveldrin-absent-network.so.0";
  // What the client answers meanwhile.
  const std::string sentence = std::string("The launcher's network library (") + kFileName +
                               ") is not installed or is too old.";

  MissingNetworkLibrary() { platform::use_https_library_for_testing(kFileName); }
  ~MissingNetworkLibrary() { platform::use_https_library_for_testing(""); }
  MissingNetworkLibrary(const MissingNetworkLibrary&) = delete;
  MissingNetworkLibrary& operator=(const MissingNetworkLibrary&) = delete;
};

}  // namespace veldrin::testing
