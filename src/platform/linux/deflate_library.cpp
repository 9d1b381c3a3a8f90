/*
 * Gives the libdeflate table: library_table is handed the build's libdeflate soname and a lambda
 * that binds each member to the library's exported name.
 */
#include "platform/deflate_library.h"

#include "platform/shared_library.h"

namespace veldrin::platform {

const DeflateLibrary* deflate_library() {
  return library_table<DeflateLibrary>(
      VELDRIN_LIBDEFLATE_SONAME, [](FunctionBinder& bind, DeflateLibrary& table) {
        // Members drop the libdeflate_ prefix; the symbol names are the library's own.
        bind(table.alloc_decompressor, "libdeflate_alloc_decompressor");
        bind(table.free_decompressor, "libdeflate_free_decompressor");
        bind(table.deflate_decompress, "libdeflate_deflate_decompress");
        bind(table.crc32, "libdeflate_crc32");
      });
}

}  // namespace veldrin::platform
