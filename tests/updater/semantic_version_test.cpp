/*
 * Checks parse_semantic_version, to_string, compare and is_newer. Parsing is strict: every
 * accepted text must print back unchanged, and leading zeros, prefixes, blanks, empty identifiers
 * and out-of-range numbers are refused.
 */
#include "updater/semantic_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::updater {
namespace {

// Records a failure for an unparsable text but still returns a default version, so the calling
// test goes on.
SemanticVersion version(const std::string& text) {
  auto parsed = parse_semantic_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : SemanticVersion{};
}

TEST(SemanticVersion, ParsesAndWritesBackTheStrictForm) {
  // 18446744073709551615 is the largest 64-bit unsigned value and is accepted; the same text plus
  // one is refused below.
  for (const char* text :
       {"0.1.7", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0-x-y-z.--",
        "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85", "1.0.0+21AF26D3----117B344092BD",
        "1.0.0+001", "18446744073709551615.0.0"}) {
    auto parsed = parse_semantic_version(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(to_string(*parsed), text);
  }
}

TEST(SemanticVersion, RefusesEverythingElse) {
  // Leading zeros are refused in core numbers and numeric pre-release identifiers, while
  // "1.0.0+001" above shows build metadata may keep them.
  for (const char* text : {"",           "0.2",
                           "1",          "1.2.3.4",
                           "01.2.3",     "1.02.3",
                           "1.2.03",     "v1.2.3",
                           "V1.2.3",     " 1.2.3",
                           "1.2.3 ",     "1.2.3-",
                           "1.2.3+",     "1.2.3-01",
                           "1.2.3-a..b", "1.2.3-a_b",
                           "1.2.3+a..b", "1.2.3+é",
                           "-1.2.3",     "1.2.-3",
                           "1.2.3-+b",   "18446744073709551616.0.0",
                           "a.b.c"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << text;
  }
}

TEST(SemanticVersion, OrdersAlongThePrecedenceChain) {
  // Each entry must rank below the next: a pre-release sorts before its release, numeric
  // identifiers compare as numbers (2 < 11) and before alphanumeric ones, and build metadata also
  // orders here, after the plain release.
  const std::vector<std::string> chain = {
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
      "1.0.0+build",  "1.0.0+build.2", "1.0.0+build.11",   "1.0.0+build.x",
      "1.0.1",        "1.1.0",         "1.10.0",           "2.0.0"};
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    EXPECT_EQ(compare(version(chain[i]), version(chain[i + 1])), std::strong_ordering::less)
        << chain[i] << " < " << chain[i + 1];
    EXPECT_EQ(compare(version(chain[i + 1]), version(chain[i])), std::strong_ordering::greater);
  }
  // Both identifiers exceed 64 bits, yet the 20-digit one must still compare below the 21-digit
  // one.
  EXPECT_EQ(compare(version("1.0.0-99999999999999999999"), version("1.0.0-100000000000000000000")),
            std::strong_ordering::less);
}

TEST(SemanticVersion, DecidesWhatIsNewerThanTheRunningBuild) {
  struct Case {
    const char* offered;
    bool newer;
  };
  // is_newer follows compare: a pre-release of the running version is older, a build-tagged one
  // ranks above it and counts as newer, and equal versions never count.
  const SemanticVersion running = version("0.1.7");
  for (const Case& c :
       {Case{"0.1.7", false}, Case{"0.1.6", false}, Case{"0.0.99", false},
        Case{"0.1.7-beta.1", false}, Case{"0.1.8-beta.1", true}, Case{"0.1.10", true},
        Case{"0.2.0", true}, Case{"1.0.0", true}, Case{"0.1.7+build.5", true}}) {
    EXPECT_EQ(is_newer(version(c.offered), running), c.newer) << c.offered;
  }
  EXPECT_FALSE(is_newer(version("0.1.7+b"), version("0.1.7+b")));
}

}  // namespace
}  // namespace veldrin::updater
