#pragma once
// A private folder for a fuzz target's files, made once per process and removed at its exit.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_check.h"

namespace veldrin::fuzz {

inline const std::filesystem::path& process_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "veldrin-fuzz.XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    std::atexit([] { std::filesystem::remove_all(process_folder()); });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

}  // namespace veldrin::fuzz
