#include "platform/shared_library.h"

#include <dlfcn.h>

namespace veldrin::platform {

void* open_shared_library(const char* file_name) {
  // Bound at once so that a missing function fails here, not at a later call; kept local so
  // the library's names never stand in for another's.
  return dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
}

void* shared_library_function(void* library, const char* name) {
  return library == nullptr ? nullptr : dlsym(library, name);
}

}  // namespace veldrin::platform
