/*
 * Makes one attempt's folder under a root with a random name, and new private files and folders
 * inside it. Each operation opens the parent folder first and then acts on the last name relative
 * to that handle. sodium_init must succeed before any random suffix is drawn.
 */
#include "updater/update_folder.h"

#include <sodium.h>

#include <optional>
#include <string>

#include "platform/file.h"

namespace veldrin::updater {

namespace {

constexpr const char* kFolderNotCreated = "The update folder could not be created.";
constexpr const char* kFileNotWritten = "The update file could not be written.";

std::string random_suffix() {
  // 62 characters; sizeof counts the closing NUL, hence the -1 below, giving indexes 0 to 61.
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return suffix;
}

}  // namespace

Result<std::filesystem::path> create_attempt_folder(const std::filesystem::path& root,
                                                    std::string_view prefix) {
  // sodium_init returns 1 when libsodium is already initialised, so only a negative result fails.
  if (sodium_init() < 0) return fail(kFolderNotCreated);
  // Up to 100 names are tried. Only kTaken leads to a new name. An unopenable parent or any other
  // result stops at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path folder = root / (std::string(prefix) + random_suffix());
    std::optional<platform::ParentFolder> parent = platform::open_parent_folder(folder);
    if (!parent) break;
    platform::FolderCreation made =
        platform::make_folder_at(parent->folder.get(), parent->name, 0700);
    if (made == platform::FolderCreation::kCreated) return folder;
    if (made != platform::FolderCreation::kTaken) break;
  }
  return fail(kFolderNotCreated);
}

Status write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(path);
  std::optional<platform::FileDescriptor> file =
      parent ? platform::create_file_at(parent->folder.get(), parent->name, 0700) : std::nullopt;
  // The checks short-circuit in order: open, write, close. A close that reports an error also
  // fails the write.
  if (!file || !platform::write_all(file->get(), std::as_bytes(bytes)) || !file->close_checked()) {
    return fail(kFileNotWritten);
  }
  return ok();
}

Status ensure_private_folder(const std::filesystem::path& path) {
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(path);
  if (!parent) return fail(kFolderNotCreated);
  platform::FolderCreation made =
      platform::make_folder_at(parent->folder.get(), parent->name, 0700);
  if (made == platform::FolderCreation::kCreated) return ok();
  // An existing name passes only when it is a folder. A file there fails, and so does an
  // unanswerable is_folder_at, which counts as false.
  if (made == platform::FolderCreation::kTaken &&
      platform::is_folder_at(parent->folder.get(), parent->name).value_or(false)) {
    return ok();
  }
  return fail(kFolderNotCreated);
}

}  // namespace veldrin::updater
