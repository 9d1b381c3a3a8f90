/*
 * Stores a copy of argv: each remember call replaces the list, and process_arguments returns the
 * same function-local vector.
 */
#include "platform/process_arguments.h"

namespace veldrin::platform {

namespace {

std::vector<std::string>& stored_arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void remember_process_arguments(int argc, char** argv) {
  std::vector<std::string>& arguments = stored_arguments();
  arguments.clear();
  // Copying stops at argc or at the first null entry; a null argv stores none.
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
}

const std::vector<std::string>& process_arguments() { return stored_arguments(); }

}  // namespace veldrin::platform
