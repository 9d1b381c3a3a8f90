// The session store against a real gnome-keyring on a private bus, checked with Debian's
// secret-tool as a second client. One keyring per test process; each test starts empty.

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdio>
#include <string>

#include "session/session_store.h"
#include "support/private_bus.h"

namespace veldrin::session {
namespace {

// The attribute pairs, as shell words for secret-tool, that the store's own item carries; the
// secret-tool helpers here match on these two alone, so an item with further attributes matches
// too.
constexpr const char* kAttributes = "service 'Veldrin Launcher' username authenticated-session";

// Status stays -1 when popen fails; otherwise it is pclose's wait status, so 0 means the command
// exited with 0. Output is filled only when the command's stdout is read.
struct Run {
  int status = -1;
  std::string output;
};

// Runs a shell command with the input on its stdin, or reads its stdout without input.
Run run(const std::string& command, const std::string* input = nullptr) {
  Run result;
  if (input != nullptr) {
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr) return result;
    // The input goes in with no newline added; pclose closes the pipe, which ends the command's
    // input, and waits for the command to exit.
    fwrite(input->data(), 1, input->size(), pipe);
    result.status = pclose(pipe);
    return result;
  }
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

// Stderr is dropped, so the text is the secret alone, and it is empty when no item matches or
// secret-tool fails.
std::string lookup() {
  return run(std::string("secret-tool lookup ") + kAttributes + " 2>/dev/null").output;
}

// secret-tool's description of every matching item: labels, attributes and secrets.
std::string search_all() {
  // Stderr is merged in, so whatever secret-tool prints about the matching items ends up in the
  // text that is searched.
  return run(std::string("secret-tool search --all --unlock ") + kAttributes + " 2>&1").output;
}

// Counts items by the "label = " line that each item's description carries, searching again one
// byte past each hit; two matching items give 2, no match gives 0.
int count_items(const std::string& search) {
  int count = 0;
  for (size_t at = search.find("label = "); at != std::string::npos;
       at = search.find("label = ", at + 1)) {
    ++count;
  }
  return count;
}

// Extra adds more attribute pairs after kAttributes, so "origin elsewhere" gives the item an
// origin attribute of "elsewhere"; the secret goes in on stdin.
void store_with_secret_tool(const std::string& secret, const std::string& extra = "") {
  Run stored =
      run("secret-tool store --label='Stored elsewhere' " + std::string(kAttributes) + " " + extra,
          &secret);
  ASSERT_EQ(stored.status, 0);
}

// SECRET_SCHEMA_DONT_MATCH_NAME lets a search find items of any schema, so the store's item and
// secret-tool's both match on service and username; the null-named entry ends the attribute list.
const SecretSchema kAnySchema = {"any",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};

// 48 bytes by default, above the 40 that the store needs at least.
std::string token(char c, size_t length = 48) { return std::string(length, c); }

class SessionKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    VELDRIN_REQUIRE_PRIVATE_KEYRING();
    // Clearing succeeds even when nothing is stored, and the count of zero then shows that each
    // test starts with no matching item, whichever client stored it.
    ASSERT_TRUE(clear_auth_session());
    ASSERT_EQ(count_items(search_all()), 0);
  }
};

TEST_F(SessionKeyring, StoredSessionIsReadBackAndBySecretTool) {
  // 40 bytes is the shortest token the store accepts.
  ASSERT_TRUE(store_auth_session({token('a', 40)}));
  auto read = read_auth_session();
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->refresh_token, token('a', 40));
  // The store writes the token wrapped as a JSON object under refreshToken, and secret-tool reads
  // that text back unchanged.
  EXPECT_EQ(lookup(), R"({"refreshToken":")" + token('a', 40) + R"("})");

  // Storing again replaces the one item; the token is in no label or attribute.
  ASSERT_TRUE(store_auth_session({token('b')}));
  EXPECT_EQ(lookup(), R"({"refreshToken":")" + token('b') + R"("})");
  std::string search = search_all();
  EXPECT_EQ(count_items(search), 1) << search;
  EXPECT_NE(search.find("label = authenticated-session.Veldrin Launcher"), std::string::npos)
      << search;
  EXPECT_NE(search.find("attribute.service = Veldrin Launcher"), std::string::npos);
  EXPECT_NE(search.find("attribute.username = authenticated-session"), std::string::npos);
  // Find and rfind agree only when the token occurs at most once, and the next check shows that a
  // secret line is there to hold it.
  EXPECT_EQ(search.find(token('b')), search.rfind(token('b'))) << "only the secret holds it";
  EXPECT_NE(search.find("secret = "), std::string::npos);

  // The item lives in the login collection, reached through an encrypted session.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  ASSERT_NE(service, nullptr);
  // Any algorithm other than "plain" means secrets travel over an encrypted session.
  EXPECT_STRNE(secret_service_get_session_algorithms(service), "plain");
  // Built against kAnySchema, so the search ignores schema names and matches on the two attributes
  // only.
  GHashTable* attributes = secret_attributes_build(&kAnySchema, "service", "Veldrin Launcher",
                                                   "username", "authenticated-session", nullptr);
  GList* items = secret_service_search_sync(service, &kAnySchema, attributes, SECRET_SEARCH_ALL,
                                            nullptr, nullptr);
  ASSERT_EQ(g_list_length(items), 1u);
  // The item's object path shows which collection holds it.
  EXPECT_TRUE(g_str_has_prefix(g_dbus_proxy_get_object_path(G_DBUS_PROXY(items->data)),
                               "/org/freedesktop/secrets/collection/login/"));
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  g_object_unref(service);
}

TEST_F(SessionKeyring, LimitIsKeptAndAFailedStoreLeavesThePreviousSession) {
  // 1261 bytes is the longest token: the stored text adds 19 bytes ({"refreshToken":" is 17, "} is
  // 2), which makes 1280, while 1262 makes 1281 and is refused.
  ASSERT_TRUE(store_auth_session({token('c', 1261)}));
  auto read = read_auth_session();
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->refresh_token, token('c', 1261));

  Status too_long = store_auth_session({token('d', 1262)});
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "Unable to save secure session");
  // The refused store wrote nothing, so secret-tool still finds the 1261-byte session.
  EXPECT_EQ(lookup(), R"({"refreshToken":")" + token('c', 1261) + R"("})");
}

TEST_F(SessionKeyring, ItemOfAnotherClientIsReadAndUpdatedInPlace) {
  // A one-element array under another label, with an extra origin attribute, stored the way
  // another client might store it.
  store_with_secret_tool(R"(["from-secret-tool"])", "origin elsewhere");
  auto read = read_auth_session();
  ASSERT_TRUE(read && read->has_value()) << (read ? "null" : read.error());
  // The read accepts the array form and takes its single string.
  EXPECT_EQ((*read)->refresh_token, "from-secret-tool");

  // Storing after it rewrites that same item: one item remains, and its label and extra attribute
  // are kept.
  ASSERT_TRUE(store_auth_session({token('e')}));
  EXPECT_EQ(lookup(), R"({"refreshToken":")" + token('e') + R"("})");
  std::string search = search_all();
  EXPECT_EQ(count_items(search), 1) << search;
  EXPECT_NE(search.find("label = Stored elsewhere"), std::string::npos) << search;
  EXPECT_NE(search.find("attribute.origin = elsewhere"), std::string::npos) << search;
}

TEST_F(SessionKeyring, InvalidTextIsReportedAndLeftAlone) {
  // Two refreshToken keys make the text invalid.
  store_with_secret_tool(R"({"refreshToken":"a","refreshToken":"b"})");
  // It is read twice because reading leaves the invalid item in place, so the second read meets it
  // again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto read = read_auth_session();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Stored session is invalid");
  }
  EXPECT_EQ(lookup(), R"({"refreshToken":"a","refreshToken":"b"})");

  // Clearing removes even an invalid item; the read after it finds nothing, and a second clear
  // still succeeds.
  ASSERT_TRUE(clear_auth_session());
  auto read = read_auth_session();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
  EXPECT_TRUE(clear_auth_session());
}

TEST_F(SessionKeyring, SecretThatIsNotUtf8ReadsAsNull) {
  // A secret that is not UTF-8 reads as no session rather than as an error, unlike the invalid
  // JSON above.
  store_with_secret_tool("{\"refreshToken\":\"\xFF\"}");
  auto read = read_auth_session();
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->has_value());
}

// The keyring restarts (an update, a crash, a new log-in) under a launcher that keeps running:
// each body, the first after a restart, reaches the new daemon. While no keyring runs, the
// bodies answer "unavailable", and once one is back they reach it again.
TEST_F(SessionKeyring, EachBodyReachesARestartedKeyring) {
  // Each restart below stops the daemon and starts a new one over the same folders and password,
  // so the login keyring and its item survive.
  ASSERT_TRUE(store_auth_session({token('f')}));
  std::string error;

  ASSERT_TRUE(testing::restart_private_keyring(&error)) << error;
  auto read = read_auth_session();
  ASSERT_TRUE(read && read->has_value()) << (read ? "null" : read.error());
  EXPECT_EQ((*read)->refresh_token, token('f'));

  ASSERT_TRUE(testing::restart_private_keyring(&error)) << error;
  Status stored = store_auth_session({token('g')});
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(lookup(), R"({"refreshToken":")" + token('g') + R"("})");
  EXPECT_EQ(count_items(search_all()), 1);

  ASSERT_TRUE(testing::restart_private_keyring(&error)) << error;
  ASSERT_TRUE(clear_auth_session());
  EXPECT_EQ(count_items(search_all()), 0);

  ASSERT_TRUE(store_auth_session({token('h')}));
  // With the keyring stopped and nothing taking its place, all three bodies fail the same way.
  testing::stop_private_keyring();
  const std::string unavailable = "Secure session storage is unavailable";
  EXPECT_EQ(read_auth_session().error(), unavailable);
  EXPECT_EQ(store_auth_session({token('i')}).error(), unavailable);
  EXPECT_EQ(clear_auth_session().error(), unavailable);

  // Here restart_private_keyring stops nothing, since no keyring runs, and only starts a new one;
  // the session stored before the stop is still there.
  ASSERT_TRUE(testing::restart_private_keyring(&error)) << error;
  read = read_auth_session();
  ASSERT_TRUE(read && read->has_value()) << (read ? "null" : read.error());
  EXPECT_EQ((*read)->refresh_token, token('h'));
}

}  // namespace
}  // namespace veldrin::session
