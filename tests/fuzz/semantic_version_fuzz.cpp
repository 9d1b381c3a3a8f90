// The semantic version parser against the SemVer 2.0.0 grammar (numbers that fit 64 bits),
// its text written back unchanged, and the ordering of up to three fuzzed versions checked
// to be a total order: antisymmetric, transitive and agreeing with is_newer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "updater/semantic_version.h"

namespace {

using veldrin::updater::SemanticVersion;

// A recursive reading of the grammar's productions, one function per production.
class Grammar {
 public:
  explicit Grammar(std::string_view text) : text_(text) {}

  // <valid semver> ::= <version core> ["-" <pre-release>] ["+" <build>]
  bool valid_semver() {
    if (!numeric_identifier(true) || !take('.') || !numeric_identifier(true) || !take('.') ||
        !numeric_identifier(true)) {
      return false;
    }
    if (take('-') && !dotted(true)) return false;
    if (take('+') && !dotted(false)) return false;
    return at_ == text_.size();
  }

 private:
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static bool identifier_char(char c) {
    return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  }

  // "0" | <positive digit> [<digits>], and for a version core: fits 64 bits.
  bool numeric_identifier(bool fits_64_bits) {
    std::size_t start = at_;
    while (at_ < text_.size() && digit(text_[at_])) ++at_;
    std::string_view number = text_.substr(start, at_ - start);
    if (number.empty() || (number.size() > 1 && number[0] == '0')) return false;
    if (fits_64_bits) {
      std::string max = "18446744073709551615";
      if (number.size() > max.size() || (number.size() == max.size() && number > max)) return false;
    }
    return true;
  }

  // <pre-release> / <build>: identifiers separated by dots. A pre-release identifier made
  // of digits only is a numeric identifier (no leading zero); a build identifier is any run.
  bool dotted(bool pre_release) {
    do {
      std::size_t start = at_;
      while (at_ < text_.size() && identifier_char(text_[at_])) ++at_;
      std::string_view identifier = text_.substr(start, at_ - start);
      if (identifier.empty()) return false;
      bool numeric = identifier.find_first_not_of("0123456789") == std::string_view::npos;
      if (pre_release && numeric && identifier.size() > 1 && identifier[0] == '0') return false;
    } while (take('.'));
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<SemanticVersion> versions;
  for (int i = 0; i < 3; ++i) {
    std::size_t end = input.find('\n');
    std::string_view text = input.substr(0, end);
    auto parsed = veldrin::updater::parse_semantic_version(text);
    FUZZ_CHECK(parsed.has_value() == Grammar(text).valid_semver());
    if (parsed) {
      FUZZ_CHECK(veldrin::updater::to_string(*parsed) == text);
      versions.push_back(*parsed);
    }
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  using veldrin::updater::compare;
  for (const auto& a : versions) {
    FUZZ_CHECK(compare(a, a) == 0);
    for (const auto& b : versions) {
      auto ab = compare(a, b), ba = compare(b, a);
      FUZZ_CHECK((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
      FUZZ_CHECK(veldrin::updater::is_newer(a, b) == (compare(a, b) > 0));
      for (const auto& c : versions) {
        if (compare(a, b) <= 0 && compare(b, c) <= 0) FUZZ_CHECK(compare(a, c) <= 0);
      }
    }
  }
  return 0;
}
