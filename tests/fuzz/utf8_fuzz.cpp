// The UTF-8 check against a decoder written from the definition (scalar values, shortest
// form), and the repair: its output is valid, leaves valid text alone and is stable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "fuzz_check.h"

namespace {

bool model_valid(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || bytes.size() - at < length) return false;
    std::uint32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
      auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    std::size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (shortest != length || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool valid = veldrin::is_valid_utf8(bytes);
  FUZZ_CHECK(valid == model_valid(bytes));
  std::string repaired = veldrin::to_valid_utf8(bytes);
  FUZZ_CHECK(veldrin::is_valid_utf8(repaired));
  if (valid) FUZZ_CHECK(repaired == bytes);
  FUZZ_CHECK(veldrin::to_valid_utf8(repaired) == repaired);
  // Each replacement stands for at least one input byte.
  FUZZ_CHECK(repaired.size() <= 3 * bytes.size());
  return 0;
}
