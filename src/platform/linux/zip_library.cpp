/*
 * Binds the libzip functions the launcher uses into a ZipLibrary table, opening the library by its
 * soname at the first call through library_table and keeping the result for the process's life.
 * The table is null when the library or any one of the fourteen functions cannot be found.
 */
#include "platform/zip_library.h"

#include "platform/shared_library.h"

namespace veldrin::platform {

// After the first missing name the binder stops looking, so the later slots are left null without
// a lookup.
const ZipLibrary* zip_library() {
  return library_table<ZipLibrary>(VELDRIN_LIBZIP_SONAME,
                                   [](FunctionBinder& bind, ZipLibrary& table) {
                                     bind(table.error_init, "zip_error_init");
                                     bind(table.error_fini, "zip_error_fini");
                                     bind(table.source_filep_create, "zip_source_filep_create");
                                     bind(table.source_buffer_create, "zip_source_buffer_create");
                                     bind(table.source_free, "zip_source_free");
                                     bind(table.open_from_source, "zip_open_from_source");
                                     bind(table.discard, "zip_discard");
                                     bind(table.get_num_entries, "zip_get_num_entries");
                                     bind(table.get_name, "zip_get_name");
                                     bind(table.stat_init, "zip_stat_init");
                                     bind(table.stat_index, "zip_stat_index");
                                     bind(table.fopen_index, "zip_fopen_index");
                                     bind(table.fread, "zip_fread");
                                     bind(table.fclose, "zip_fclose");
                                   });
}

}  // namespace veldrin::platform
