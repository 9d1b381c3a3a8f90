// The raw central-directory name reader. It leaves the descriptor's offset alone, never
// reports more entries than the file could hold headers for, and where the ZIP reader sees
// the same directory, an entry it flags is one whose name the ZIP reader shows with the
// zero byte turned into a space.

#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "filesystem/zip_raw_names.h"
#include "fuzz_check.h"
#include "platform/file.h"

namespace {

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veldrin::platform::FileDescriptor file(::memfd_create("archive", MFD_CLOEXEC));
  FUZZ_CHECK(file.valid());
  FUZZ_CHECK(::write(file.get(), data, size) == static_cast<ssize_t>(size));
  constexpr off_t kOffset = 7;
  FUZZ_CHECK(::lseek(file.get(), kOffset, SEEK_SET) == kOffset);

  auto flagged = veldrin::filesystem::names_with_zero_byte(file.get());
  FUZZ_CHECK(::lseek(file.get(), 0, SEEK_CUR) == kOffset);
  if (!flagged) return 0;
  FUZZ_CHECK(flagged->size() <= size / 46 + 1);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  FUZZ_CHECK(source != nullptr);
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return 0;
  }
  if (zip_get_num_entries(archive.get(), 0) != static_cast<zip_int64_t>(flagged->size())) return 0;
  for (std::size_t i = 0; i < flagged->size(); ++i) {
    if (!(*flagged)[i]) continue;
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    if (name != nullptr) FUZZ_CHECK(std::strchr(name, ' ') != nullptr);
  }
  return 0;
}
