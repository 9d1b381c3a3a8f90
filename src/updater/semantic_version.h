#pragma once
// Semantic versions: the strict SemVer 2.0.0 text form and the ordering that decides whether
// an offered launcher build is newer than the running one.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace veldrin::updater {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty when absent
  std::vector<std::string> build;        // build metadata identifiers, empty when absent
};

// The strict form: three numbers without leading zeros, then optional "-" pre-release and
// "+" build identifiers of [0-9A-Za-z-]. Fails with "Invalid semantic version." (never shown).
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Written back as major.minor.patch[-pre][+build].
std::string to_string(const SemanticVersion& version);

// Major, minor, patch; a pre-release below its release; pre-release identifiers by SemVer
// precedence; then build metadata breaks a remaining tie (none first, then identifier by
// identifier in the same way).
std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b);

inline bool is_newer(const SemanticVersion& offered, const SemanticVersion& running) {
  return compare(offered, running) == std::strong_ordering::greater;
}

}  // namespace veldrin::updater
