/*
 * Checks and repairs UTF-8 by walking the input one sequence at a time with sequence_length.
 * is_valid_utf8 stops at the first ill-formed sequence. to_valid_utf8 copies well-formed sequences
 * and writes one U+FFFD for each maximal ill-formed prefix. utf16_to_valid_utf8 pairs surrogates
 * into code points and encodes them itself.
 */
#include "common/utf8.h"

namespace veldrin {

namespace {

// Length of the well-formed sequence at the start of bytes, or 0 when it is ill-formed;
// *consumed is then the length of the maximal ill-formed prefix (at least 1).
std::size_t sequence_length(std::string_view bytes, std::size_t* consumed) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(0);
  std::size_t length = 0;
  // Only the second byte's range is narrowed: E0 and F0 reject overlong forms, ED rejects
  // surrogates, and F4 rejects points above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *consumed = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Running out of input counts as ill-formed. For example, E2 82 followed by 'A' stops at i =
    // 2, so both bytes become a single U+FFFD and 'A' is kept.
    if (i >= bytes.size() || byte(i) < low || byte(i) > high) {
      *consumed = i;
      return 0;
    }
    // After the second byte, every continuation byte is plain 80..BF.
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t consumed = 0;
    std::size_t length = sequence_length(bytes, &consumed);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t consumed = 0;
    std::size_t length = sequence_length(bytes, &consumed);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      bytes.remove_prefix(consumed);
    } else {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return text;
}

std::string utf16_to_valid_utf8(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  auto put = [&text](char32_t point) {
    if (point < 0x80) {
      text += static_cast<char>(point);
    } else if (point < 0x800) {
      text += static_cast<char>(0xC0 | (point >> 6));
      text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      text += static_cast<char>(0xE0 | (point >> 12));
      text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (point >> 18));
      text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (point & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i consumes the
      // low unit.
      put(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A low surrogate alone, or a high one not followed by a low one, has no code point.
      put(0xFFFD);
    } else {
      put(unit);
    }
  }
  return text;
}

}  // namespace veldrin
