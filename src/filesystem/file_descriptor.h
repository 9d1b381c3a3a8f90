#pragma once
// The descriptor owner lives behind the platform's file door (platform/file.h).

#include "platform/file.h"

namespace veldrin::filesystem {

using platform::FileDescriptor;

}  // namespace veldrin::filesystem
