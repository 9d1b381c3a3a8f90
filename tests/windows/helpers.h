#pragma once
// What the Windows tests share: a fresh folder of their own and the folder of the running
// test program, where the helper programs sit.

#include <filesystem>
#include <string>

#include "support/read_file.h"

namespace veldrin::windows_test {

// A new, empty folder below the prefix's temporary folder, named for the test; removed with
// everything in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path program_folder();

// Writes a generic credential as another client would (local-machine persistence); false
// when the Credential Manager refuses it. Null comment or alias: none.
bool write_foreign_credential(const std::wstring& target, const void* blob, unsigned long size,
                              const std::wstring& user, const wchar_t* comment = nullptr,
                              const wchar_t* alias = nullptr);

using testing::read_file;

// Creates or replaces the file with exactly the bytes.
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace veldrin::windows_test
