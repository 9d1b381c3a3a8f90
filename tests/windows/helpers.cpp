/*
 * Implements the shared test helpers. TempFolder gives each test a folder that is emptied on
 * creation and removed on destruction. The other helpers find the running program's folder, write
 * a generic credential straight through the Credential Manager, and write files in binary mode.
 */
#include "helpers.h"

#include <windows.h>

#include <wincred.h>

#include <fstream>
#include <system_error>

namespace veldrin::windows_test {

// The process id in the name keeps test programs that run side by side apart. remove_all first
// drops whatever an earlier run with the same id left behind.
TempFolder::TempFolder(const std::string& name)
    : path_(std::filesystem::temp_directory_path() /
            ("veldrin-" + name + "-" + std::to_string(GetCurrentProcessId()))) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path program_folder() {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  return std::filesystem::path(own).parent_path();
}

bool write_foreign_credential(const std::wstring& target, const void* blob, unsigned long size,
                              const std::wstring& user, const wchar_t* comment,
                              const wchar_t* alias) {
  // CREDENTIALW takes non-const text pointers, so the texts are copied into local strings. A null
  // comment or alias stays null rather than becoming empty text.
  std::wstring target_name = target, user_name = user;
  std::wstring comment_text = comment != nullptr ? comment : L"";
  std::wstring alias_text = alias != nullptr ? alias : L"";
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target_name.data();
  credential.CredentialBlobSize = size;
  credential.CredentialBlob = static_cast<BYTE*>(const_cast<void*>(blob));
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.UserName = user_name.data();
  credential.Comment = comment != nullptr ? comment_text.data() : nullptr;
  credential.TargetAlias = alias != nullptr ? alias_text.data() : nullptr;
  return CredWriteW(&credential, 0) != 0;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace veldrin::windows_test
