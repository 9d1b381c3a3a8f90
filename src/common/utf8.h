#pragma once
// UTF-8 validity for bytes that come from outside: files, secrets, paths, signatures and
// request addresses.

#include <string>
#include <string_view>

namespace veldrin {

bool is_valid_utf8(std::string_view bytes);

// The bytes with each maximal ill-formed subsequence replaced by one U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// UTF-16 code units (a Windows path) as UTF-8, each unpaired surrogate replaced by U+FFFD.
std::string utf16_to_valid_utf8(std::u16string_view units);

}  // namespace veldrin
