#pragma once
// Decimal numbers in protocol texts (lengths, version parts).

#include <cstdint>
#include <optional>
#include <string_view>

namespace veldrin {

// The whole text as an unsigned decimal number: digits only (no sign, blank or other
// character), at least one, within 64 bits; nothing otherwise. Leading zeros are read.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

}  // namespace veldrin
