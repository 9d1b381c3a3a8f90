/*
 * Unpacks a ZIP held in memory into a folder, then picks an installer from that folder's top
 * level. extract_update_archive walks the entries in archive order and checks each name with
 * safe_components. It creates every parent folder with ensure_private_folder and writes each file
 * with write_new_file. The first entry that fails stops the walk with the one shared sentence.
 */
#include "updater/update_archive.h"

#include <zip.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/paths.h"
#include "updater/update_folder.h"

namespace veldrin::updater {

namespace {

constexpr const char* kNotExtracted = "The update archive could not be extracted.";

// zip_discard closes without writing anything back, which fits the read-only open below.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entry's components, or nothing when the name could leave the folder.
std::optional<std::vector<std::string>> safe_components(std::string_view name) {
  // A leading separator would name a root, so "/etc/x" is refused before any component is looked
  // at.
  if (name.empty() || filesystem::is_path_separator(name.front())) return std::nullopt;
  // A ':' is refused anywhere in the name, which rules out drive-prefixed names such as "C:x".
  if (name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string> components;
  for (std::string_view part : filesystem::PathComponents(name)) {
    // An empty part comes from a doubled separator ("a//b") and fails, as does "..". A "." is
    // dropped, so "./a/b" gives {"a", "b"}.
    if (part.empty() || part == "..") return std::nullopt;
    if (part != ".") components.emplace_back(part);
  }
  // A name made only of "." parts, such as "./.", leaves no component and fails.
  if (components.empty()) return std::nullopt;
  return components;
}

}  // namespace

Status extract_update_archive(std::span<const std::uint8_t> archive,
                              const std::filesystem::path& folder) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 flag tells libzip not to free the buffer, so `archive` must outlive `zip`.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_error_fini(&error);
  if (source == nullptr) return fail(kNotExtracted);
  std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, nullptr));
  if (!zip) {
    // When the open fails, the source still belongs to the caller and is freed here. After a
    // successful open, the archive owns it.
    zip_source_free(source);
    return fail(kNotExtracted);
  }
  zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* raw_name = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
    if (raw_name == nullptr) return fail(kNotExtracted);
    std::string_view name = raw_name;
    // A trailing separator marks a folder entry and is cut off before the check, so "a/b/" gives
    // {"a", "b"}.
    bool is_folder = !name.empty() && filesystem::is_path_separator(name.back());
    auto components = safe_components(is_folder ? name.substr(0, name.size() - 1) : name);
    if (!components) return fail(kNotExtracted);
    std::filesystem::path target = folder;
    for (std::size_t i = 0; i < components->size(); ++i) {
      target /= (*components)[i];
      bool last = i + 1 == components->size();
      // Every component but the last is a parent folder, and the last is one too for a folder
      // entry. "a/b/c.exe" ensures folder/a and folder/a/b, then writes c.exe.
      if (!last || is_folder) {
        if (!ensure_private_folder(target)) return fail(kNotExtracted);
      }
    }
    if (is_folder) continue;
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(zip.get(), index, 0));
    if (!entry) return fail(kNotExtracted);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[64 * 1024];
    zip_int64_t got;
    // The entry is read in 64 KiB pieces and held whole in memory before it is written. A negative
    // `got` marks a read error, tested after the loop.
    while ((got = zip_fread(entry.get(), buffer, sizeof buffer)) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (got < 0 || !write_new_file(target, bytes)) return fail(kNotExtracted);
  }
  return ok();
}

// Only the top level is listed, in directory_iterator's order. The match is case-sensitive, so
// ".EXE" is passed over. A listing error ends the loop with nothing.
std::optional<PickedInstaller> pick_installer(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error), end;
  for (; !error && entry != end; entry.increment(error)) {
    std::string extension = entry->path().extension().string();
    if (extension == ".exe") return PickedInstaller{entry->path(), ArchiveInstaller::kSetup};
    if (extension == ".msi") return PickedInstaller{entry->path(), ArchiveInstaller::kPackage};
  }
  return std::nullopt;
}

}  // namespace veldrin::updater
