/*
 * Tests the URL side of the updater. check_request_url fills the endpoint template's placeholders
 * with the target, arch, bundle type and percent-encoded version. parse_absolute_url accepts only
 * addresses with a scheme and a host, and normalises them. load_update_settings refuses a blank
 * public key or an endpoint that does not end with the version placeholder.
 */
#include "updater/update_url.h"
#include "updater/update_settings.h"

#include <gtest/gtest.h>

namespace veldrin::updater {
namespace {

constexpr const char* kTemplate =
    "https://updates.example.test/api/launcher/update/windows/{{arch}}/{{current_version}}";

TEST(UpdateUrl, FillsThePlaceholdersOfPathAndQuery) {
  struct Case {
    const char* endpoint;
    const char* version;
    const char* bundle;
    const char* expected;
  };
  // The cases show several rules. A plain version is left as is, and '+' becomes %2B. Placeholders
  // are filled in the query too. The scheme is lowercased, and a repeated placeholder is filled
  // each time. An unknown placeholder stays in place with its braces percent-encoded.
  for (const Case& c : {
           Case{kTemplate, "0.1.7", "unknown",
                "https://updates.example.test/api/launcher/update/windows/x86_64/0.1.7"},
           Case{"https://h.test/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}",
                "1.0.0-rc.1+build.5", "nsis",
                "https://h.test/windows/x86_64/nsis/1.0.0-rc.1%2Bbuild.5"},
           Case{"https://h.test/u?v={{current_version}}&t={{target}}-{{bundle_type}}", "0.1.7",
                "unknown", "https://h.test/u?v=0.1.7&t=windows-unknown"},
           Case{"HTTPS://h.test:8443/{{current_version}}/{{current_version}}", "0.1.7", "unknown",
                "https://h.test:8443/0.1.7/0.1.7"},
           Case{"https://h.test/{{other}}/{{current_version}}", "0.1.7", "unknown",
                "https://h.test/%7B%7Bother%7D%7D/0.1.7"},
       }) {
    auto url = check_request_url(c.endpoint, c.version, c.bundle);
    ASSERT_TRUE(url) << c.endpoint;
    EXPECT_EQ(*url, c.expected);
  }
}

TEST(UpdateUrl, EncodesControlsPlusAndNonAsciiOfTheVersion) {
  EXPECT_EQ(encode_version_for_url("0.1.7"), "0.1.7");
  // Control bytes, DEL, '+' and each byte of a multi-byte sequence become %XX with upper-case hex;
  // this function leaves space and '/' unchanged.
  EXPECT_EQ(encode_version_for_url("1+b\x01\x1f\x7f\xc3\xa9 /"), "1%2Bb%01%1F%7F%C3%A9 /");
}

TEST(UpdateUrl, RefusesRelativeAndMalformedAddresses) {
  for (const char* text :
       {"", "/api/update", "update.json", "//h.test/x", "https:/h.test", "https://",
        "https:///path", "1https://h.test", "ht tp://h.test", "https://h st/x"}) {
    // Refused are: empty text, relative paths, a protocol-relative address, a missing or empty
    // host, a scheme starting with a digit or holding a space, and a host holding a space.
    EXPECT_FALSE(parse_absolute_url(text)) << text;
  }
  // An address with no path is given "/" as its path.
  EXPECT_EQ(*parse_absolute_url("https://h.test"), "https://h.test/");
  EXPECT_EQ(url_scheme(*parse_absolute_url("HTTP://h.test/a")), "http");
}

TEST(UpdateSettings, RefusesABlankKeyOrAMisplacedVersionPlaceholder) {
  struct Case {
    const char* key;
    const char* endpoint;
    bool configured;
  };
  for (const Case& c : {
           // Surrounding whitespace does not make a key blank, but a key of only ASCII whitespace
           // does, and so does the fifth key of non-ASCII bytes only.
           Case{"UldR", kTemplate, true},
           Case{"  UldR\n", kTemplate, true},
           Case{"", kTemplate, false},
           Case{" \t\r\n", kTemplate, false},
           Case{"\xc2\xa0\xe2\x80\x83\xe3\x80\x80", kTemplate, false},
           Case{"UldR", "https://h.test/{{current_version}}/{{arch}}", false},
           Case{"UldR", "https://h.test/{{arch}}", false},
           Case{"UldR", "https://h.test/{{current_version}}/", false},
       }) {
    auto settings = load_update_settings(c.key, c.endpoint);
    EXPECT_EQ(settings.has_value(), c.configured) << c.key << " " << c.endpoint;
    if (settings) {
      EXPECT_EQ(settings->pubkey, c.key);  // kept untrimmed
      EXPECT_EQ(settings->endpoint, c.endpoint);
    } else {
      // Every refusal, whether of the key or of the endpoint, gives this same message.
      EXPECT_EQ(settings.error(), "Launcher updates are not configured for this build.");
    }
  }
}

TEST(UpdateSettings, CompiledInEndpointUsesTheServersPath) {
  // The endpoint built into the program must use https, parse as absolute, and end with the server
  // path carrying both placeholders.
  std::string endpoint = compiled_in_endpoint();
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with("/api/launcher/update/windows/{{arch}}/{{current_version}}"));
  EXPECT_TRUE(parse_absolute_url(endpoint));
}

}  // namespace
}  // namespace veldrin::updater
