#include "platform/linux/curl_library.h"

#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/https_client.h"

namespace veldrin::platform {

namespace {

// The dependency as packaging tools read it from the program, since no loader entry names
// it: an ELF note of the freedesktop.org kind for libraries opened at run time, its
// description a JSON list.
constexpr char kNoteOwner[] = "FDO";
constexpr std::uint32_t kNoteType = 0x407c0c0a;
constexpr char kNoteText[] =
    "[{\"feature\":\"https\",\"description\":\"Game, repair and launcher update "
    "downloads\",\"priority\":\"required\",\"soname\":[\"" VELDRIN_LIBCURL_SONAME "\"]}]";

// A note is its three sizes, then the owner's name and the text, each padded to four bytes.
constexpr std::size_t padded(std::size_t size) { return (size + 3) / 4 * 4; }
struct DlopenNote {
  std::uint32_t owner_size;
  std::uint32_t text_size;
  std::uint32_t type;
  char owner[padded(sizeof kNoteOwner)];
  char text[padded(sizeof kNoteText)];
};

[[gnu::used, gnu::section(".note.dlopen")]] alignas(4) constexpr DlopenNote kDlopenNote = [] {
  DlopenNote note{sizeof kNoteOwner, sizeof kNoteText, kNoteType, {}, {}};
  for (std::size_t i = 0; i < sizeof kNoteOwner; ++i) note.owner[i] = kNoteOwner[i];
  for (std::size_t i = 0; i < sizeof kNoteText; ++i) note.text[i] = kNoteText[i];
  return note;
}();

struct Opened {
  std::optional<CurlFunctions> functions;
  std::string failure;
};

Opened open_library(const std::string& file_name) {
  const std::string named = "The launcher's network library (" + file_name + ")";
  // Bound at once, so that a missing function fails here and not at a later call; kept local,
  // so that its names never stand in for another library's.
  void* library = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {std::nullopt, named + " is not installed or is too old."};
  CurlFunctions table;
  bool complete = true;
  auto look_up = [&]<typename Function>(Function*& slot, const char* name) {
    slot = reinterpret_cast<Function*>(dlsym(library, name));
    complete = complete && slot != nullptr;
  };
#define VELDRIN_CURL_LOOKUP(name) look_up(table.name, #name);
  VELDRIN_CURL_FUNCTIONS(VELDRIN_CURL_LOOKUP)
#undef VELDRIN_CURL_LOOKUP
  if (!complete) {
    dlclose(library);
    return {std::nullopt, named + " is not installed or is too old."};
  }
  // Once, before any handle.
  if (table.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return {std::nullopt, named + " could not be started."};
  }
  return {table, {}};
}

std::mutex opened_mutex;
std::string chosen_name;                       // empty: the build's own
std::map<std::string, Opened> opened_by_name;  // each name opened once, kept for good

}  // namespace

Result<const CurlFunctions*> curl_functions() {
  std::lock_guard lock(opened_mutex);
  const std::string name = chosen_name.empty() ? VELDRIN_LIBCURL_SONAME : chosen_name;
  auto found = opened_by_name.find(name);
  if (found == opened_by_name.end()) found = opened_by_name.emplace(name, open_library(name)).first;
  const Opened& opened = found->second;
  if (!opened.functions) return fail(opened.failure);
  return &*opened.functions;
}

Status https_client_ready() {
  Result<const CurlFunctions*> functions = curl_functions();
  if (!functions) return fail(functions.error());
  return ok();
}

void use_https_library_for_testing(std::string file_name) {
  std::lock_guard lock(opened_mutex);
  chosen_name = std::move(file_name);
}

}  // namespace veldrin::platform
