#pragma once
// Libraries that only some work needs (a download, an archive, a digest, a signature) are
// opened at that work's first call rather than at start, so a launcher that is only looked at
// never maps them or the libraries they pull in. Each is reached through a table of its
// functions; an opened library stays for the process's life, since its code may be running on
// any thread. Any thread.

#include <optional>

namespace veldrin::platform {

// The library by the file name the system's loader knows it by (its soname), opened or found
// already open; null when it cannot be opened.
void* open_shared_library(const char* file_name);

// The address of the named function in the library or in what it pulled in; null if missing.
void* shared_library_function(void* library, const char* name);

// Fills a table's function pointers from one library; `complete` stays true only while the
// library and every function so far were found.
struct FunctionBinder {
  void* library = nullptr;
  bool complete = library != nullptr;

  template <typename Function>
  void operator()(Function*& slot, const char* name) {
    slot = complete ? reinterpret_cast<Function*>(shared_library_function(library, name)) : nullptr;
    complete = slot != nullptr;
  }
};

// The library's table, filled by `fill` at the first call and kept; null when the library or
// any of its functions is missing. One library per table type.
template <typename Table>
const Table* library_table(const char* file_name, void (*fill)(FunctionBinder&, Table&)) {
  static const std::optional<Table> table = [&]() -> std::optional<Table> {
    Table filled;
    FunctionBinder bind{open_shared_library(file_name)};
    fill(bind, filled);
    if (!bind.complete) return std::nullopt;
    return filled;
  }();
  return table ? &*table : nullptr;
}

}  // namespace veldrin::platform
