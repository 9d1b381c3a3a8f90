#pragma once
// The ownership marker ".veldrin-installation": the file in a game folder that says the
// launcher made it. Its one exact content is the whole test.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace veldrin::installation {

inline constexpr const char* kMarkerFileName = ".veldrin-installation";
inline constexpr std::string_view kMarkerContent = "VELDRIN-INSTALLATION-V1\n";

// Whether the open folder holds the marker: a regular file (never a link) of exactly that content.
inline bool holds_ownership_marker(int folder) {
  std::optional<platform::FileDescriptor> file = platform::open_file_at(folder, kMarkerFileName);
  if (!file) return false;
  std::optional<std::uint64_t> size = platform::file_size(file->get());
  if (!size || *size != kMarkerContent.size()) return false;
  std::optional<std::string> content = platform::read_all(file->get());
  return content && *content == kMarkerContent;
}

}  // namespace veldrin::installation
