/*
 * Parses, prints and orders SemVer strings. Parsing cuts off the build part at the first "+", then
 * the pre-release at the first "-" of what remains, and only then splits the core into three
 * numbers. Identifiers are kept as strings. Ordering compares the three numbers, then the
 * pre-release lists identifier by identifier, reading all-digit identifiers as numbers of any
 * length.
 */
#include "updater/semantic_version.h"

#include <algorithm>

#include "common/decimal.h"

namespace veldrin::updater {

namespace {

constexpr const char* kInvalidVersion = "Invalid semantic version.";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

// A version number: digits only, no leading zero, fits 64 bits.
bool read_number(std::string_view text, std::uint64_t& value) {
  // A lone "0" is allowed, while "01" fails before it is parsed.
  if (text.size() > 1 && text[0] == '0') return false;
  std::optional<std::uint64_t> number = parse_decimal(text);
  if (!number) return false;
  value = *number;
  return true;
}

// Empty parts are kept: "a..b" gives "a", "", "b", and "" gives one empty part, so callers see and
// reject empty identifiers or numbers.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool read_identifiers(std::string_view text, bool numeric_without_leading_zero,
                      std::vector<std::string>& out) {
  for (std::string_view part : split(text, '.')) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return false;
    // Only pre-release identifiers, and only all-digit ones, reject leading zeros: "01" fails
    // there but "0a" passes, and build metadata may hold "01".
    if (numeric_without_leading_zero && part.size() > 1 && part[0] == '0' && all_digits(part)) {
      return false;
    }
    out.emplace_back(part);
  }
  return true;
}

// Numeric identifiers may be longer than 64 bits: compare their digits without leading zeros.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // For an all-zero string, find_first_not_of gives npos, which is clamped to the size; so "000"
  // and "0" both become empty and compare equal.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  // With leading zeros gone, a longer number is the larger one, so "10" follows "9". Equal lengths
  // compare character by character, which matches digit order.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = all_digits(a), b_numeric = all_digits(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  // A numeric identifier ranks below an alphanumeric one, so "1" < "alpha".
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;  // ASCII order
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // When all shared identifiers are equal, the longer list is greater, so "alpha" < "alpha.1".
  return a.size() <=> b.size();
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '.';
    out += part;
  }
  return out;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The build part is cut off first because it may contain "-", as in "1.0.0+build-1". Cutting it
  // off first stops that "-" from being read as the start of a pre-release.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    if (!read_identifiers(text.substr(plus + 1), false, version.build))
      return fail(kInvalidVersion);
    text = text.substr(0, plus);
  }
  // Only the first "-" starts the pre-release; later ones belong to identifiers, so "1.0.0-rc-1"
  // has the single identifier "rc-1".
  std::size_t minus = text.find('-');
  if (minus != std::string_view::npos) {
    if (!read_identifiers(text.substr(minus + 1), true, version.pre_release)) {
      return fail(kInvalidVersion);
    }
    text = text.substr(0, minus);
  }
  std::vector<std::string_view> numbers = split(text, '.');
  if (numbers.size() != 3 || !read_number(numbers[0], version.major) ||
      !read_number(numbers[1], version.minor) || !read_number(numbers[2], version.patch)) {
    return fail(kInvalidVersion);
  }
  return version;
}

std::string to_string(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre_release.empty()) text += "-" + join(version.pre_release);
  if (!version.build.empty()) text += "+" + join(version.build);
  return text;
}

std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release ranks above its pre-releases, so "1.0.0" > "1.0.0-rc.1".
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
  // No build metadata orders first, which compare_identifiers gives by the list length.
  return compare_identifiers(a.build, b.build);
}

}  // namespace veldrin::updater
