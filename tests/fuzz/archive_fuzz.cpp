// Archive extraction into a fresh staging folder under a byte budget. Whatever the archive
// holds, afterwards the run's folder holds only the archive, the staging folder and an
// untouched sibling; nothing in staging is a link or anything but a folder or regular file;
// and the files in staging hold no more bytes than the budget.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "filesystem/archive.h"
#include "fuzz_check.h"
#include "staging_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kBudget = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path run = veldrin::fuzz::process_folder() / "run";
  const fs::path archive = run / "release.zip", staging = run / "staging",
                 sibling = run / "sibling";
  fs::remove_all(run);
  fs::create_directories(staging);
  fs::create_directories(sibling);
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }

  (void)veldrin::filesystem::extract_archive(archive, staging, kBudget);

  std::set<fs::path> top;
  for (const auto& entry : fs::directory_iterator(run)) top.insert(entry.path());
  FUZZ_CHECK((top == std::set<fs::path>{archive, staging, sibling}));
  FUZZ_CHECK(fs::is_empty(sibling));
  FUZZ_CHECK(!fs::is_symlink(staging) && fs::is_directory(staging));
  std::uint64_t written = 0;
  for (const auto& entry : fs::recursive_directory_iterator(staging)) {
    fs::file_status status = entry.symlink_status();
    FUZZ_CHECK(status.type() == fs::file_type::regular ||
               status.type() == fs::file_type::directory);
    if (status.type() == fs::file_type::regular) written += entry.file_size();
  }
  FUZZ_CHECK(written <= kBudget);
  return 0;
}
