#include "updater/update_folder.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace veldrin::updater {

namespace {

constexpr const char* kFolderNotCreated = "The update folder could not be created.";
constexpr const char* kFileNotWritten = "The update file could not be written.";

std::string random_suffix() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return suffix;
}

}  // namespace

Result<std::filesystem::path> create_attempt_folder(const std::filesystem::path& root,
                                                    std::string_view prefix) {
  if (sodium_init() < 0) return fail(kFolderNotCreated);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path folder = root / (std::string(prefix) + random_suffix());
    if (mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) break;
  }
  return fail(kFolderNotCreated);
}

Status write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return fail(kFileNotWritten);
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return fail(kFileNotWritten);
    }
    written += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) return fail(kFileNotWritten);
  return ok();
}

Status ensure_private_folder(const std::filesystem::path& path) {
  if (mkdir(path.c_str(), 0700) == 0) return ok();
  struct stat info;
  if (errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return ok();
  return fail(kFolderNotCreated);
}

}  // namespace veldrin::updater
