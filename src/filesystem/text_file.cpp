#include "filesystem/text_file.h"

#include <atomic>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "platform/file.h"
#include "platform/process.h"

namespace veldrin::filesystem {

namespace {

// Enough fresh names to step past any left by an earlier process that had the same id.
constexpr int kTemporaryNameAttempts = 8;

std::string temporary_prefix(const std::string& name) { return "." + name + ".new-"; }

std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return temporary_prefix(name) + std::to_string(platform::current_process_id()) + "-" +
         std::to_string(counter++);
}

// A writer holds its temporary file's lock until the rename, so one that no one holds was
// left by a writer that ended (killed, say) before it: its process id tells nothing, as it
// comes back. Removed while locked, so a writer that has just made it sees it gone.
void remove_ended_temporaries(int folder, const std::string& name) {
  std::optional<std::vector<std::string>> present = platform::folder_names(folder);
  if (!present) return;
  const std::string prefix = temporary_prefix(name);
  for (const std::string& entry : *present) {
    if (!entry.starts_with(prefix)) continue;
    std::optional<platform::FileDescriptor> file = platform::open_file_at(folder, entry);
    if (file && platform::try_lock(file->get(), platform::LockKind::kExclusive) &&
        platform::still_named(folder, entry, file->get())) {
      (void)platform::remove_file_at(folder, entry);
    }
  }
}

}  // namespace

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  std::optional<platform::FileDescriptor> file = platform::open_for_reading(path);
  if (!file) return std::nullopt;
  std::optional<std::string> bytes = platform::read_all(file->get());
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(path);
  if (!parent) return false;
  const int folder = parent->folder.get();
  remove_ended_temporaries(folder, parent->name);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string temporary = temporary_name(parent->name);
    std::optional<platform::FileDescriptor> file =
        platform::create_file_at(folder, temporary, 0666);
    if (!file) continue;
    // Not locked yet, it may have been taken for an ended writer's and removed: another name.
    if (!platform::try_lock(file->get(), platform::LockKind::kExclusive) ||
        !platform::still_named(folder, temporary, file->get())) {
      continue;
    }
    // The bytes reach the disk before the name points at them, and the rename before the
    // write is reported done: after a power loss the file holds the old text or the new.
    bool written = platform::write_all(file->get(), bytes) && platform::sync_data(file->get());
    written = file->close_checked() && written;
    if (!written || !platform::rename_replace_at(folder, temporary, parent->name)) {
      (void)platform::remove_file_at(folder, temporary);
      return false;
    }
    return platform::sync_all(folder);
  }
  return false;
}

}  // namespace veldrin::filesystem
