// The Credential Manager store against wine's real Credential Manager: the credential's
// exact form, what a rewrite keeps, and blobs that are not UTF-16 text.

#include <windows.h>

#include <wincred.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "helpers.h"
#include "platform/credential_store.h"

namespace veldrin::platform {
namespace {

const CredentialAddress kAddress{"Platform Test", "probe-user", "unused label"};
// The name the store is expected to use for kAddress: the second field, a dot, then the first; the
// third field plays no part.
const wchar_t* kTarget = L"probe-user.Platform Test";

class CredentialManager : public ::testing::Test {
 protected:
  // Deleting before and after each test means no test sees another's credential; a failed delete
  // of a missing credential is ignored.
  void SetUp() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }
  void TearDown() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }

  static void write_raw(const void* blob, DWORD size, const wchar_t* user,
                        const wchar_t* comment = nullptr, const wchar_t* alias = nullptr) {
    // Writes a credential directly, without the store, to test what the store does with
    // credentials it did not write. An ASSERT inside this void helper returns only from the
    // helper, not from the test.
    ASSERT_TRUE(windows_test::write_foreign_credential(kTarget, blob, size, user, comment, alias));
  }

  CredentialStore& store = credential_manager_store();
};

TEST_F(CredentialManager, WritesOneGenericEnterpriseCredentialOfUtf16Text) {
  ASSERT_TRUE(store.open());
  ASSERT_TRUE(store.write_secret(kAddress, "first \xC3\xA9"));
  // The second write replaces the first; only the second is checked below.
  ASSERT_TRUE(store.write_secret(kAddress, "second \xC3\xA9\xF0\x9F\x8E\xAE"));

  CREDENTIALW* raw = nullptr;
  ASSERT_TRUE(CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &raw));
  EXPECT_EQ(raw->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(raw->Flags, 0u);
  EXPECT_EQ(raw->AttributeCount, 0u);
  EXPECT_STREQ(raw->UserName, L"probe-user");
  // No terminator: the blob is exactly the code units (the emoji is a surrogate pair).
  std::wstring expected = L"second \u00e9\U0001F3AE";
  // The sizes check out: "second " is 7 units, the accented letter 1, and the emoji 2, making 10
  // units or 20 bytes.
  ASSERT_EQ(raw->CredentialBlobSize, expected.size() * 2);
  EXPECT_EQ(std::memcmp(raw->CredentialBlob, expected.data(), expected.size() * 2), 0);
  CredFree(raw);

  auto read = store.read_secret(kAddress);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value_or("none"), "second \xC3\xA9\xF0\x9F\x8E\xAE");
  ASSERT_TRUE(store.delete_secret(kAddress));
  // A missing credential reads as success with an empty value; deleting it again returns false.
  EXPECT_EQ(store.read_secret(kAddress)->value_or("none"), "none");
  EXPECT_FALSE(store.delete_secret(kAddress));
}

TEST_F(CredentialManager, RewriteKeepsUserNameCommentAndAlias) {
  std::wstring old_text = L"old";
  // 6 bytes is the three UTF-16 units of "old", with no terminator.
  write_raw(old_text.data(), 6, L"someone else", L"kept comment", L"kept-alias");
  ASSERT_TRUE(store.write_secret(kAddress, "new"));

  CREDENTIALW* raw = nullptr;
  ASSERT_TRUE(CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &raw));
  // The rewrite keeps the existing user name rather than setting probe-user.
  EXPECT_STREQ(raw->UserName, L"someone else");
  EXPECT_STREQ(raw->Comment, L"kept comment");
  EXPECT_STREQ(raw->TargetAlias, L"kept-alias");
  EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  CredFree(raw);
  EXPECT_EQ(store.read_secret(kAddress)->value_or("none"), "new");
}

TEST_F(CredentialManager, LimitIs2560BytesAndAFailedWriteLeavesTheOldSecret) {
  // 1280 one-byte characters become 1280 UTF-16 units, or 2560 bytes, which is the limit; 1281
  // would need 2562 bytes and is refused.
  ASSERT_TRUE(store.write_secret(kAddress, std::string(1280, 'a')));
  EXPECT_EQ(store.read_secret(kAddress)->value_or("none").size(), 1280u);
  EXPECT_FALSE(store.write_secret(kAddress, std::string(1281, 'b')));
  // Text that is not valid UTF-8 is refused, and the stored secret is untouched.
  EXPECT_FALSE(store.write_secret(kAddress, "not UTF-8 \xFF"));
  EXPECT_EQ(store.read_secret(kAddress)->value_or("none"), std::string(1280, 'a'));
}

TEST_F(CredentialManager, BlobsThatAreNotUtf16TextReadAsNothing) {
  const unsigned char odd[] = {'a', 0, 'b'};
  // Three bytes do not make whole UTF-16 units, so this reads as no value.
  write_raw(odd, sizeof odd, L"probe-user");
  EXPECT_FALSE(store.read_secret(kAddress)->has_value());
  const wchar_t lone_surrogate[] = {L'a', static_cast<wchar_t>(0xD800)};
  write_raw(lone_surrogate, sizeof lone_surrogate, L"probe-user");
  EXPECT_FALSE(store.read_secret(kAddress)->has_value());
  // An empty blob reads as an empty string, not as no value.
  write_raw(nullptr, 0, L"probe-user");
  EXPECT_EQ(store.read_secret(kAddress)->value_or("none"), "");
}

}  // namespace
}  // namespace veldrin::platform
