// The session store over wine's real Credential Manager: the credential it leaves, the size
// limit, and what a foreign or damaged credential reads as.

#include <windows.h>

#include <wincred.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "helpers.h"
#include "session/session_store.h"

namespace veldrin::session {
namespace {

// The target name of the generic credential the store reads and writes. Foreign blobs are written
// under the same name to see how they read.
const wchar_t* kTarget = L"authenticated-session.Veldrin Launcher";

std::string token(std::size_t length, char fill = 'a') { return std::string(length, fill); }

void write_raw_blob(const void* blob, DWORD size) {
  ASSERT_TRUE(
      windows_test::write_foreign_credential(kTarget, blob, size, L"authenticated-session"));
}

class SessionCredential : public ::testing::Test {
 protected:
  // Deleting before and after, ignoring whether anything was there, lets each test start and end
  // without the credential.
  void SetUp() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }
  void TearDown() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }
};

TEST_F(SessionCredential, StoredSessionIsTheCredentialOfTheFixedForm) {
  // With nothing stored, reading succeeds with an empty value, and clearing succeeds too.
  auto nothing = read_auth_session();
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->has_value());
  EXPECT_TRUE(clear_auth_session());

  ASSERT_TRUE(store_auth_session({token(40, 'x')}));
  // A second store replaces the first, so only the 45-character token is found.
  ASSERT_TRUE(store_auth_session({token(45, 'y')}));
  CREDENTIALW* raw = nullptr;
  ASSERT_TRUE(CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &raw));
  std::wstring expected = L"{\"refreshToken\":\"" + std::wstring(45, L'y') + L"\"}";
  EXPECT_STREQ(raw->UserName, L"authenticated-session");
  EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  // The blob is the JSON text in UTF-16 with no terminator, so it is exactly two bytes per
  // character.
  ASSERT_EQ(raw->CredentialBlobSize, expected.size() * 2);
  EXPECT_EQ(std::memcmp(raw->CredentialBlob, expected.data(), expected.size() * 2), 0);
  CredFree(raw);

  auto read = read_auth_session();
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->refresh_token, token(45, 'y'));
  EXPECT_TRUE(clear_auth_session());
  EXPECT_FALSE(read_auth_session()->has_value());
}

TEST_F(SessionCredential, LongestTokenFitsAndOneMoreLeavesThePreviousSession) {
  // The stored text has 17 characters before the token and 2 after it. So 1261 gives 1280 UTF-16
  // units, or 2560 bytes, the Credential Manager's blob limit. 1262 is refused and the old session
  // stays.
  ASSERT_TRUE(store_auth_session({token(1261)}));
  EXPECT_EQ((*read_auth_session())->refresh_token, token(1261));
  Status refused = store_auth_session({token(1262, 'b')});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Unable to save secure session");
  EXPECT_EQ((*read_auth_session())->refresh_token, token(1261));
}

TEST_F(SessionCredential, DamagedOrForeignCredentialsRead) {
  // An odd number of bytes is no UTF-16 text, so it reads as no session rather than as an error.
  const unsigned char odd[] = {'{', 0, '}'};
  write_raw_blob(odd, sizeof odd);
  auto damaged = read_auth_session();
  ASSERT_TRUE(damaged);
  EXPECT_FALSE(damaged->has_value());

  std::wstring not_a_session = L"{\"other\":1}";
  write_raw_blob(not_a_session.data(), static_cast<DWORD>(not_a_session.size() * 2));
  // Valid JSON without the token reads as an error. Reading it twice gives the same error, so a
  // read leaves the credential alone.
  for (int read = 0; read < 2; ++read) {
    auto invalid = read_auth_session();
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), "Stored session is invalid");
  }

  // A JSON array holding one string, padded with a space and a line end, also reads as that token.
  std::wstring extra_keys = L" [\"tok\"]\r\n";
  write_raw_blob(extra_keys.data(), static_cast<DWORD>(extra_keys.size() * 2));
  EXPECT_EQ((*read_auth_session())->refresh_token, "tok");
}

}  // namespace
}  // namespace veldrin::session
