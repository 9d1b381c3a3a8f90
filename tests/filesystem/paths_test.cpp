/*
 * Tests the lexical path helpers: path_parent, path_starts_with, PathComponents splitting on both
 * separators, join_relative_text resolving "." and "..", and path_to_text replacing invalid UTF-8.
 */
#include "filesystem/paths.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace veldrin::filesystem {
namespace {

// A trailing separator and "." are ignored; the root, an empty path and a single relative name
// have no parent.
TEST(PathParent, HandlesTrailingSeparatorsRootsAndDots) {
  struct Case {
    const char* path;
    std::optional<std::string> parent;
  } cases[] = {
      {"/a/b", "/a"},      {"/a/b/", "/a"},    {"/a/./b", "/a"},    {"/a", "/"},
      {"/", std::nullopt}, {"", std::nullopt}, {"a", std::nullopt}, {"a/b", "a"},
  };
  for (const auto& c : cases) {
    std::optional<std::filesystem::path> parent = path_parent(c.path);
    if (!c.parent) {
      EXPECT_FALSE(parent) << c.path;
    } else {
      ASSERT_TRUE(parent) << c.path;
      EXPECT_EQ(*c.parent, parent->string()) << c.path;
    }
  }
}

// Matching is by whole components, so "/a/bc" is not under "/a/b"; a relative path never starts
// with an absolute one.
TEST(PathStartsWith, ComparesWholeComponents) {
  EXPECT_TRUE(path_starts_with("/a/b", "/a/b"));
  EXPECT_TRUE(path_starts_with("/a/b/c", "/a/b"));
  EXPECT_TRUE(path_starts_with("/a/b/c", "/a/b/"));
  EXPECT_FALSE(path_starts_with("/a/bc", "/a/b"));
  EXPECT_FALSE(path_starts_with("/a", "/a/b"));
  EXPECT_FALSE(path_starts_with("a/b", "/a"));
}

// The callers' rules lean on where empty components appear: an update archive refuses
// them, yet accepts a folder name with two trailing separators.
TEST(PathComponents, SplitAtEitherSeparatorAndATrailingOneAddsNone) {
  // A leading separator gives an empty first component and doubled separators give empty ones;
  // only a single final separator adds nothing, so "a//" still ends with one empty component.
  struct Case {
    const char* text;
    std::vector<std::string_view> components;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a/b\\c", {"a", "b", "c"}},
      {"a/", {"a"}},
      {"a//", {"a", ""}},
      {"/a", {"", "a"}},
      {"/", {""}},
      {"a\\/b", {"a", "", "b"}},
      {"./..", {".", ".."}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> components;
    for (std::string_view component : PathComponents(c.text)) components.push_back(component);
    EXPECT_EQ(c.components, components) << c.text;
  }
}

// ".." at the top stays at the base instead of climbing above "/s".
TEST(JoinRelativeText, BothSeparatorsSplitAndDotsResolveLexically) {
  const std::filesystem::path base = "/s";
  EXPECT_EQ("/s/bin/game", join_relative_text(base, "bin\\game").string());
  EXPECT_EQ("/s/bin/game", join_relative_text(base, ".\\bin//game").string());
  EXPECT_EQ("/s/b.txt", join_relative_text(base, "a/../b.txt").string());
  EXPECT_EQ("/s/dir", join_relative_text(base, "dir\\").string());
  EXPECT_EQ("/s", join_relative_text(base, "..").string());
}

// Valid UTF-8 passes through; a lone invalid byte, and likewise a truncated two-byte sequence,
// each become a single replacement character.
TEST(PathToText, ReplacesInvalidBytes) {
  EXPECT_EQ("/a/\xC3\xA9", path_to_text("/a/\xC3\xA9"));
  EXPECT_EQ("/a/\xEF\xBF\xBDx", path_to_text("/a/\xFFx"));
  EXPECT_EQ("/\xEF\xBF\xBD", path_to_text("/\xE2\x82"));  // truncated sequence
}

}  // namespace
}  // namespace veldrin::filesystem
