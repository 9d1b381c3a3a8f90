/*
 * Supplies the launcher's JSON helpers: the nesting test for parse callbacks, compact writing, and
 * the wording for values of an unexpected type. describe_unexpected names each JSON kind and shows
 * the value for booleans, integers, floats and strings, using quoted and float_text for the last
 * two. invalid_type_message puts that name into the invalid-type sentence used by the argument and
 * struct readers.
 */
#include "common/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace veldrin {

// Example: with kMaxJsonNesting at 128, an object_start or array_start met at depth 128 or more is
// past the limit. Keys, scalar values and closing events never are.
bool opens_past_nesting_limit(int depth, Json::parse_event_t event) {
  return (event == Json::parse_event_t::object_start ||
          event == Json::parse_event_t::array_start) &&
         depth >= kMaxJsonNesting;
}

std::string to_compact_text(const Json& value) {
  // Indent -1 writes no blanks, and ensure_ascii false keeps non-ASCII text as it is. The replace
  // handler writes invalid UTF-8 as replacement characters instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// A string as the reader quotes it: double quotes, with backslash escapes for quotes,
// backslashes and control characters.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same double, always with a decimal point.
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[40];
  // Precisions 1 to 17 are tried in turn, stopping at the first that reads back equal. Seventeen
  // significant digits always round-trip a double, so the last try is the fallback. Example: 0.1
  // reads back at precision 1.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  std::string text = buffer;
  // %g drops the point for whole numbers, so 2.0 prints as 2 and gets .0 appended. An exponent
  // form such as 1e+20 already matches 'e' and is left as it is.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_unexpected(const Json& found) {
  switch (found.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      // Each integer kind is read at its own type, so neither the sign nor the full unsigned range
      // is lost in the text.
      return "integer `" + std::to_string(found.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(found.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(found.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + quoted(found.get_ref<const std::string&>());
    case Json::value_t::object:
      return "map";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::binary:
      return "byte array";
    // Discarded values, which parse callbacks produce, are named like null.
    case Json::value_t::discarded:
      return "null";
  }
  return "null";
}

std::string invalid_type_message(const Json& found, std::string_view wanted) {
  return "invalid type: " + describe_unexpected(found) + ", expected " + std::string(wanted);
}

}  // namespace veldrin
