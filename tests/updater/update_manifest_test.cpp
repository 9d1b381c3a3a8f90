/*
 * Checks the update manifest reader and the lookup that follows it. read_update_manifest turns a
 * JSON body into a manifest or nothing, platform_keys lists the keys a build tries in order, and
 * find_platform_entry picks the entry for the first of those keys the manifest holds. The lookup
 * helper chains these three the way a build would and returns the version text along with the
 * chosen entry. A last test fixes which date-time texts is_rfc3339_date_time accepts.
 */
#include "updater/update_manifest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "updater/rfc3339.h"

namespace veldrin::updater {
namespace {

// Reads the manifest and looks it up as this build does (no packaging kind), or as a build
// recording "nsis" when asked.
std::optional<std::pair<std::string, UpdatePlatformEntry>> lookup(const std::string& body,
                                                                  const char* bundle = "unknown") {
  // A body that cannot be read and a manifest with no usable entry both give nullopt, so the cases
  // here cannot tell the two apart.
  auto manifest = read_update_manifest(body);
  if (!manifest) return std::nullopt;
  auto entry = find_platform_entry(*manifest, platform_keys(bundle));
  if (!entry) return std::nullopt;
  // The version is compared as text after to_string, so it is the normalised form: the name
  // "vv1.2.0" comes out as "1.2.0".
  return std::make_pair(to_string(manifest->version), *entry);
}

TEST(UpdateManifest, ReadsTheStaticAndThePerPlatformForms) {
  struct Case {
    const char* body;
    const char* bundle;
    const char* version;
    const char* url;
    const char* signature;
  };
  // The cases cover these forms. A static manifest is accepted despite an unknown field. A version
  // can be given under name, and the returned url is percent-encoded (a space becomes %20). A
  // platform entry wins over the top-level url and signature. An nsis build takes the -nsis key in
  // either map order, while an unknown build takes the plain key even when the -nsis key comes
  // first. Null notes and pub_date count as absent.
  for (const Case& c : {
           Case{R"({"version":"0.2.0","url":"https://h.test/a.exe","signature":"S",
                    "notes":"n","pub_date":"2026-01-31T12:00:00Z","other":1})",
                "unknown", "0.2.0", "https://h.test/a.exe", "S"},
           Case{R"({"name":"vv1.2.0","url":"https://h.test/a b.exe","signature":"S"})", "unknown",
                "1.2.0", "https://h.test/a%20b.exe", "S"},
           Case{R"({"version":"0.2.0","url":"https://h.test/top","signature":"T",
                    "platforms":{"windows-x86_64":{"url":"https://h.test/p","signature":"P"}}})",
                "unknown", "0.2.0", "https://h.test/p", "P"},
           Case{R"({"version":"0.2.0","platforms":{
                    "windows-x86_64":{"url":"https://h.test/plain","signature":"A"},
                    "windows-x86_64-nsis":{"url":"https://h.test/nsis","signature":"B"}}})",
                "nsis", "0.2.0", "https://h.test/nsis", "B"},
           Case{R"({"version":"0.2.0","platforms":{
                    "windows-x86_64-nsis":{"url":"https://h.test/nsis","signature":"B"},
                    "windows-x86_64":{"url":"https://h.test/plain","signature":"A"}}})",
                "unknown", "0.2.0", "https://h.test/plain", "A"},
           Case{R"({"version":"0.1.0","pub_date":null,"notes":null,
                    "url":"https://h.test/a","signature":"S"})",
                "unknown", "0.1.0", "https://h.test/a", "S"},
       }) {
    auto found = lookup(c.body, c.bundle);
    // ASSERT_TRUE leaves the whole test, so one failing case hides the ones after it; streaming
    // the body names the case that failed.
    ASSERT_TRUE(found) << c.body;
    EXPECT_EQ(found->first, c.version);
    EXPECT_EQ(found->second.url, c.url);
    EXPECT_EQ(found->second.signature, c.signature);
  }
}

TEST(UpdateManifest, RefusesBrokenDocuments) {
  // Refused are: non-object JSON; a version that is missing, written with a capital V, short one
  // part, or numeric; version and name both present; a missing url or signature; a relative url; a
  // pub_date that is not a date-time string; notes that are not a string; a platforms value that
  // is not an object; and platform entries missing a field or holding a relative url.
  for (const char* body : {
           "",
           "not json",
           "[]",
           R"("0.2.0")",
           R"({"url":"https://h.test/a","signature":"S"})",
           R"({"version":"V0.2.0","url":"https://h.test/a","signature":"S"})",
           R"({"version":"0.2","url":"https://h.test/a","signature":"S"})",
           R"({"version":2,"url":"https://h.test/a","signature":"S"})",
           R"({"version":"0.2.0","name":"0.2.0","url":"https://h.test/a","signature":"S"})",
           R"({"version":"0.2.0","signature":"S"})",
           R"({"version":"0.2.0","url":"https://h.test/a"})",
           R"({"version":"0.2.0","url":"/download/a.exe","signature":"S"})",
           R"({"version":"0.2.0","url":"https://h.test/a","signature":"S","pub_date":"yesterday"})",
           R"({"version":"0.2.0","url":"https://h.test/a","signature":"S","pub_date":5})",
           R"({"version":"0.2.0","url":"https://h.test/a","signature":"S","notes":["x"]})",
           R"({"version":"0.2.0","platforms":[]})",
           R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://h.test/a"}}})",
           R"({"version":"0.2.0","platforms":{"windows-x86_64":{"signature":"S"}}})",
           R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"a","signature":"S"}}})",
       }) {
    EXPECT_FALSE(read_update_manifest(body)) << body;
  }
  // The reader stops at a NUL byte; what follows a valid document still counts.
  EXPECT_FALSE(read_update_manifest(std::string(R"({"version":"0.2.0","url":"https://h.test/a",)"
                                                R"("signature":"S"})") +
                                    std::string("\0junk", 5)));
}

// The first manifest has a top-level url and signature, yet it gives no entry, so a platform map
// replaces the top level rather than falling back to it.
TEST(UpdateManifest, APlatformMapWithoutOurKeysHasNoEntry) {
  // Also when the version is older: the lookup does not depend on it.
  EXPECT_FALSE(lookup(R"({"version":"0.0.1","url":"https://h.test/top","signature":"T",
      "platforms":{"windows-aarch64":{"url":"https://h.test/arm","signature":"S"}}})"));
  // An empty map still reads as a manifest and only the lookup fails, unlike "platforms":[] which
  // fails reading.
  EXPECT_FALSE(lookup(R"({"version":"0.2.0","platforms":{}})"));
  // The packaging-kind key alone is not tried by a build that records no kind.
  EXPECT_FALSE(lookup(R"({"version":"0.2.0","platforms":{
      "windows-x86_64-nsis":{"url":"https://h.test/nsis","signature":"B"}}})"));
}

TEST(UpdateManifest, PlatformKeysInOrder) {
  // A build with no packaging kind tries only the plain key; with nsis the suffixed key comes
  // first, so it wins whenever both keys exist.
  EXPECT_EQ(platform_keys("unknown"), std::vector<std::string>{"windows-x86_64"});
  EXPECT_EQ(platform_keys("nsis"),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
}

TEST(Rfc3339, AcceptsFullDateTimesOnly) {
  // Accepted are lower-case t and z, a leap second (60) on a leap day with a fraction and a +05:30
  // offset, and a -00:00 offset.
  for (const char* text : {"2026-01-31T12:00:00Z", "2026-01-31t12:00:00z",
                           "2024-02-29T23:59:60.123456+05:30", "1999-12-31T00:00:00-00:00"}) {
    EXPECT_TRUE(is_rfc3339_date_time(text)) << text;
  }
  // Refused are: a date alone, no offset, a space separator, a one-digit month, month 13, February
  // 29 in a non-leap year, April 31, hour 24, minute 60, second 61 (60 is allowed above), a dot
  // with no digits, an offset with no colon, offset hour 24, and trailing text.
  for (const char* text :
       {"", "2026-01-31", "2026-01-31T12:00:00", "2026-01-31 12:00:00Z", "2026-1-31T12:00:00Z",
        "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z", "2026-04-31T00:00:00Z",
        "2026-01-31T24:00:00Z", "2026-01-31T12:60:00Z", "2026-01-31T12:00:61Z",
        "2026-01-31T12:00:00.Z", "2026-01-31T12:00:00+0100", "2026-01-31T12:00:00+24:00",
        "2026-01-31T12:00:00Zjunk"}) {
    EXPECT_FALSE(is_rfc3339_date_time(text)) << text;
  }
}

}  // namespace
}  // namespace veldrin::updater
