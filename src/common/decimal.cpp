/*
 * Reads a whole protocol text as an unsigned 64-bit decimal with std::from_chars, which for an
 * unsigned type accepts no sign and skips no blanks.
 */
#include "common/decimal.h"

#include <charconv>

namespace veldrin {

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  // An out-of-range value sets an error code, and a text such as "12a" stops before the 'a', so
  // both fail; an empty text fails because it has no digit.
  if (error != std::errc() || next != end) return std::nullopt;
  return value;
}

}  // namespace veldrin
