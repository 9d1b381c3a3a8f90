#pragma once
// A file's bytes for a test to compare.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace veldrin::testing {

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace veldrin::testing
