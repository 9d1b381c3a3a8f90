/*
 * Checks a date-time string by moving one cursor through it. read_digits takes fixed-width digit
 * fields and expect matches separators, and each field is range-checked once it is read. The day
 * is bounded by its month using Gregorian leap years. The fraction may have any number of digits
 * but at least one. The text must end right after "Z" or the offset.
 */
#include "updater/rfc3339.h"

namespace veldrin::updater {

namespace {

// Reads exactly `digits` decimal digits at `at` and advances past them.
bool read_digits(std::string_view text, std::size_t& at, int digits, int& value) {
  // This length check comes before any reading, so a short text fails without indexing past its
  // end.
  if (at + digits > text.size()) return false;
  value = 0;
  for (int i = 0; i < digits; ++i, ++at) {
    char c = text[at];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool expect(std::string_view text, std::size_t& at, char wanted) {
  if (at >= text.size() || text[at] != wanted) return false;
  ++at;
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year because it divides by 400, 1900 is not because it divides by 100 only, and
  // 2024 is.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
  std::size_t at = 0;
  int year, month, day, hour, minute, second;
  if (!read_digits(text, at, 4, year) || !expect(text, at, '-') ||
      !read_digits(text, at, 2, month) || !expect(text, at, '-') ||
      !read_digits(text, at, 2, day)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (at >= text.size() || (text[at] != 'T' && text[at] != 't')) return false;
  ++at;
  if (!read_digits(text, at, 2, hour) || !expect(text, at, ':') ||
      !read_digits(text, at, 2, minute) || !expect(text, at, ':') ||
      !read_digits(text, at, 2, second)) {
    return false;
  }
  if (hour > 23 || minute > 59 || second > 60) return false;
  if (at < text.size() && text[at] == '.') {
    // first marks where the fraction digits begin, so "12:00:00.Z" fails because no digit follows
    // the dot.
    std::size_t first = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == first) return false;
  }
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) return at + 1 == text.size();
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
  ++at;
  int offset_hour, offset_minute;
  if (!read_digits(text, at, 2, offset_hour) || !expect(text, at, ':') ||
      !read_digits(text, at, 2, offset_minute)) {
    return false;
  }
  // The offset must be the last thing in the text; for example, "+24:00" fails on its hour and
  // "+01:00x" fails on the trailing character.
  return offset_hour <= 23 && offset_minute <= 59 && at == text.size();
}

}  // namespace veldrin::updater
