// The session store's rules, against a credential-store double.

#include <gtest/gtest.h>

#include <string>

#include "platform/credential_store.h"
#include "session/session_store.h"
#include "session/stored_session.h"

namespace veldrin::session {
namespace {

using namespace std::string_literals;

// Stands in for the platform store: the flags choose which step fails, secret holds the single
// stored text, and last_address and the counters record what the session store asked for.
struct FakeCredentialStore : platform::CredentialStore {
  // When false, open fails with a message other than the unavailable one, and the session store is
  // expected to report it as unavailable all the same.
  bool reachable = true;
  bool lost_after_open = false;  // each call then finds the store gone
  // Makes write_secret fail with a plain error, which the session store reports as a failed save.
  bool write_fails = false;
  std::optional<std::string> secret;
  platform::CredentialAddress last_address;
  // Reads are not counted, so a zero sum of writes and deletes shows that no change was attempted.
  int writes = 0, deletes = 0;

  Status open() override { return reachable ? ok() : fail("down"); }
  Result<std::optional<std::string>> read_secret(
      const platform::CredentialAddress& address) override {
    last_address = address;
    if (lost_after_open) return fail(platform::kCredentialStoreUnavailable);
    return secret;
  }
  Status write_secret(const platform::CredentialAddress& address, std::string_view text) override {
    last_address = address;
    ++writes;
    if (lost_after_open) return fail(platform::kCredentialStoreUnavailable);
    if (write_fails) return fail("refused");
    secret = std::string(text);
    return ok();
  }
  Status delete_secret(const platform::CredentialAddress& address) override {
    last_address = address;
    ++deletes;
    if (lost_after_open) return fail(platform::kCredentialStoreUnavailable);
    // Deleting with nothing stored fails here; ClearAuthSession shows that the session store still
    // reports success then, while an unavailable failure is passed on.
    if (!secret) return fail("none");
    secret.reset();
    return ok();
  }
};

TEST(StoreAuthSession, TokenFormAndSizeLimit) {
  struct Row {
    std::string token;
    const char* error;  // nullptr: stored
  };
  // Tokens need at least 40 bytes of letters, digits, '-' and '_'; '+', '/', '=', '.', a space, a
  // non-ASCII byte, or a short or empty token is refused before the store is written. 1261 is the
  // longest because the JSON wrapping adds 19 bytes, making 1280.
  const std::string base(40, 'a');
  const Row rows[] = {
      {std::string(39, 'a'), "Invalid session data"},
      {base, nullptr},
      {"AZaz09-_" + std::string(32, 'Q'), nullptr},
      {"_-" + std::string(38, '7'), nullptr},
      {base + "+", "Invalid session data"},
      {base + "/", "Invalid session data"},
      {base + "=", "Invalid session data"},
      {base + ".", "Invalid session data"},
      {base + " ", "Invalid session data"},
      {base + "\xC3\xA9", "Invalid session data"},
      {std::string(38, 'a') + "\xC3\xA9", "Invalid session data"},  // 40 bytes, non-ASCII
      {"", "Invalid session data"},
      {std::string(1261, 'x'), nullptr},
      {std::string(1262, 'x'), "Unable to save secure session"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token.size());
    FakeCredentialStore store;
    // Each row starts from a stored earlier session, so a refused token can be shown to leave it
    // in place.
    store.secret = R"({"refreshToken":"previous"})";
    Status stored = store_auth_session({row.token}, store);
    if (row.error == nullptr) {
      ASSERT_TRUE(stored) << stored.error();
      EXPECT_EQ(store.secret, R"({"refreshToken":")" + row.token + R"("})");
      // Every accepted store goes to the same service, user and label.
      EXPECT_EQ(store.last_address.service, "Veldrin Launcher");
      EXPECT_EQ(store.last_address.user, "authenticated-session");
      EXPECT_EQ(store.last_address.label, "authenticated-session.Veldrin Launcher");
    } else {
      ASSERT_FALSE(stored);
      EXPECT_EQ(stored.error(), row.error);
      // A refusal happens before any write_secret call.
      EXPECT_EQ(store.writes, 0);
      EXPECT_EQ(store.secret, R"({"refreshToken":"previous"})");
    }
  }
}

TEST(StoreAuthSession, FailuresOfTheStore) {
  FakeCredentialStore store;
  store.reachable = false;
  // The form is checked before the store is reached.
  EXPECT_EQ(store_auth_session({"short"}, store).error(), "Invalid session data");
  // Open fails here, so store, read and clear all report unavailable, and neither a write nor a
  // delete is reached.
  EXPECT_EQ(store_auth_session({std::string(40, 'a')}, store).error(),
            "Secure session storage is unavailable");
  EXPECT_EQ(read_auth_session(store).error(), "Secure session storage is unavailable");
  EXPECT_EQ(clear_auth_session(store).error(), "Secure session storage is unavailable");
  EXPECT_EQ(store.writes + store.deletes, 0);

  store.reachable = true;
  // A refusal from a store that did open maps to a failed save, not to unavailable.
  store.write_fails = true;
  EXPECT_EQ(store_auth_session({std::string(40, 'a')}, store).error(),
            "Unable to save secure session");

  // Opened, then gone during the call (the store's own retry found nothing either).
  store.secret = R"({"refreshToken":"kept"})";
  // Read, write and delete now fail with kCredentialStoreUnavailable after a successful open, and
  // every body passes that on as unavailable.
  store.lost_after_open = true;
  EXPECT_EQ(store_auth_session({std::string(40, 'a')}, store).error(),
            "Secure session storage is unavailable");
  EXPECT_EQ(read_auth_session(store).error(), "Secure session storage is unavailable");
  EXPECT_EQ(clear_auth_session(store).error(), "Secure session storage is unavailable");
}

TEST(ReadAuthSession, StoredTextForms) {
  struct Row {
    std::string text;
    const char* token;  // nullptr: "Stored session is invalid"
  };
  // Accepted: an object whose top-level refreshToken is a string, whatever other keys it has or
  // nests, with JSON whitespace around it, or an array of exactly one string. Refused: repeated
  // keys, escaped spellings of the same name included, anything after the value, form feed as
  // outer whitespace, other shapes and types, NUL bytes, and bytes before the opening brace.
  const Row rows[] = {
      {R"({"refreshToken":"abc"})", "abc"},
      {R"({"refreshToken":"abc","other":1})", "abc"},
      {R"({"other":{"refreshToken":"x","y":[1,{}]},"refreshToken":"abc"})", "abc"},
      {" \t\r\n{ \"refreshToken\" : \"abc\" } \t\r\n", "abc"},
      {R"(["abc"])", "abc"},
      {R"({"refreshToken":"x"})", "x"},  // the store's form is not required when reading
      {R"({"refresh\u0054oken":"abc"})", "abc"},
      {R"({"refreshToken":"a","refreshToken":"b"})", nullptr},
      {R"({"refreshToken":"a","refresh\u0054oken":"b"})", nullptr},
      {R"({"refreshToken":"abc"} x)", nullptr},
      {R"({"refreshToken":"abc"}{})", nullptr},
      {"{\"refreshToken\":\"abc\"}\f", nullptr},
      {R"(["abc","def"])", nullptr},
      {R"([])", nullptr},
      {R"([1])", nullptr},
      {R"({})", nullptr},
      {R"({"refreshToken":5})", nullptr},
      {R"({"refreshToken":null})", nullptr},
      {R"("abc")", nullptr},
      {"null", nullptr},
      {"", nullptr},
      {"not json", nullptr},
      {"{\"refreshToken\":\"a\0b\"}"s, nullptr},
      {"{\"refreshToken\":\"abc\"}\0"s, nullptr},
      {"{\"refreshToken\":\"abc\"}\0junk"s, nullptr},
      {"\xEF\xBB\xBF{\"refreshToken\":\"abc\"}", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    FakeCredentialStore store;
    store.secret = row.text;
    auto read = read_auth_session(store);
    if (row.token == nullptr) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), "Stored session is invalid");
      EXPECT_EQ(store.secret, row.text);  // left alone
    } else {
      ASSERT_TRUE(read) << read.error();
      ASSERT_TRUE(read->has_value());
      EXPECT_EQ((*read)->refresh_token, row.token);
    }
  }
}

TEST(ReadAuthSession, NothingOrNonUtf8ReadsAsNull) {
  // No stored secret, and text that is not valid UTF-8, both read as success with no session,
  // unlike invalid JSON, which is an error.
  const std::optional<std::string> secrets[] = {
      std::nullopt,
      std::string("{\"refreshToken\":\"\xFF\"}"),
      std::string("{\"refreshToken\":\"\xC0\x80\"}"),          // overlong
      std::string("{\"refreshToken\":\"\xED\xA0\x80\"}"),      // surrogate
      std::string("{\"refreshToken\":\"\xF4\x90\x80\x80\"}"),  // beyond U+10FFFF
      std::string("{\"refreshToken\":\"\xE2\x82\"}"),          // cut short
  };
  for (const auto& secret : secrets) {
    FakeCredentialStore store;
    store.secret = secret;
    auto read = read_auth_session(store);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->has_value());
  }
}

TEST(ReadAuthSession, Utf8TextIsReadAsIs) {
  FakeCredentialStore store;
  // Valid multi-byte UTF-8 in the token comes back byte for byte.
  store.secret = "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]";
  auto read = read_auth_session(store);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->refresh_token, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(ClearAuthSession, HavingNoneIsNoFailure) {
  FakeCredentialStore store;
  // With nothing stored, delete_secret fails, yet clear succeeds; the second clear then removes
  // the stored text, and both calls reach delete.
  EXPECT_TRUE(clear_auth_session(store));
  store.secret = "x";
  EXPECT_TRUE(clear_auth_session(store));
  EXPECT_FALSE(store.secret);
  EXPECT_EQ(store.deletes, 2);
}

TEST(SecretLimit, CountsUtf16CodeUnits) {
  // The limit is 1280 UTF-16 code units: 1280 ASCII bytes fit, 1281 do not.
  EXPECT_TRUE(fits_secret_limit(std::string(1280, 'a')));
  EXPECT_FALSE(fits_secret_limit(std::string(1281, 'a')));
  // Two-byte and three-byte forms are one unit each, four-byte forms a surrogate pair.
  std::string bmp;
  // Each repetition adds one two-byte and one three-byte form, which is two units, so 640
  // repetitions make 1280 units in 3200 bytes and still fit.
  for (int i = 0; i < 640; ++i) bmp += "\xC3\xA9\xE2\x82\xAC";
  EXPECT_TRUE(fits_secret_limit(bmp));
  std::string astral;
  // Each four-byte form counts as two units, so 640 of them make 1280, and one more byte goes
  // over.
  for (int i = 0; i < 640; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_TRUE(fits_secret_limit(astral));
  EXPECT_FALSE(fits_secret_limit(astral + "a"));
}

}  // namespace
}  // namespace veldrin::session
