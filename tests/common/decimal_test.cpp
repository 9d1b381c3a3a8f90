#include "common/decimal.h"

#include <gtest/gtest.h>

namespace veldrin {
namespace {

TEST(ParseDecimal, DigitsOnlyTheWholeTextWithin64Bits) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  };
  for (const Case& c : {
           Case{"0", 0},
           Case{"007", 7},
           Case{"18446744073709551615", UINT64_MAX},
           Case{"18446744073709551616", std::nullopt},
           Case{"", std::nullopt},
           Case{"+1", std::nullopt},
           Case{"-1", std::nullopt},
           Case{" 1", std::nullopt},
           Case{"1 ", std::nullopt},
           Case{"1.5", std::nullopt},
           Case{"0x10", std::nullopt},
       }) {
    EXPECT_EQ(parse_decimal(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace veldrin
