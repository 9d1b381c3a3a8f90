#pragma once
// SHA-256 of a downloaded file. Blocks the calling thread; reads in 64 KiB chunks, so memory
// stays constant whatever the file size.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"

namespace veldrin::filesystem {

inline constexpr const char* kArchiveUnreadable = "Downloaded archive could not be read.";

// 64 lower-case hexadecimal digits. Fails with kArchiveUnreadable; the file is untouched.
Result<std::string> sha256_file(const std::filesystem::path& path);

// A SHA-256 fed in pieces, for bytes seen once as they pass (a download as it is written).
// One thread at a time.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // 64 lower-case hexadecimal digits of everything fed; nothing when the digest could not be
  // set up or fed. Ends the digest: later calls give nothing.
  std::optional<std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace veldrin::filesystem
