#pragma once
// Percent-encoding of URL parts: which bytes are encoded is the caller's rule.

#include <string>
#include <string_view>

namespace veldrin {

// The text with every byte for which encode(byte) holds written as "%XX" (upper-case hex).
template <class Predicate>
std::string percent_encode(std::string_view text, Predicate encode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (encode(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace veldrin
