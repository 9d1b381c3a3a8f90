#pragma once
// The ownership marker ".veldrin-installation": the file in a game folder that says the
// launcher made it. Its one exact content is the whole test.

#include <string_view>

namespace veldrin::installation {

inline constexpr const char* kMarkerFileName = ".veldrin-installation";
inline constexpr std::string_view kMarkerContent = "VELDRIN-INSTALLATION-V1\n";

}  // namespace veldrin::installation
