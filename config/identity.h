#pragma once
// Who the launcher is: the names that its configuration, its grant and its host all say.

namespace veldrin::config {

inline constexpr const char* kProductName = "Veldrin Launcher";
inline constexpr const char* kIdentifier = "com.veldrin.launcher";
inline constexpr const char* kMainWindowLabel = "main";

}  // namespace veldrin::config
