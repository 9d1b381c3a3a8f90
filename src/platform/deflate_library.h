#pragma once
// libdeflate's functions, opened at the first extraction (see shared_library.h).

#include <libdeflate.h>

namespace veldrin::platform {

struct DeflateLibrary {
  decltype(&::libdeflate_alloc_decompressor) alloc_decompressor = nullptr;
  decltype(&::libdeflate_free_decompressor) free_decompressor = nullptr;
  decltype(&::libdeflate_deflate_decompress) deflate_decompress = nullptr;
  decltype(&::libdeflate_crc32) crc32 = nullptr;
};

// The table, or null when the library cannot be opened or lacks one of them.
const DeflateLibrary* deflate_library();

}  // namespace veldrin::platform
