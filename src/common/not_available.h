#pragma once
// Answer of a command whose body this build does not carry yet.

namespace veldrin {
inline constexpr const char* kNotAvailableInThisBuild = "This operation is not available in this build.";
}
