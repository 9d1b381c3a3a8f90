#pragma once
// JSON as the launcher writes it: keys keep the order in which they were set, so a payload
// or answer is the same text on every run and tests can compare it as text.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin {

using Json = nlohmann::ordered_json;

// How deeply a JSON text from outside may nest, its outermost value counted. Copying,
// comparing or writing a value recurses once per level, so a deeper text could overflow the
// stack of whichever thread touches it.
inline constexpr int kMaxJsonNesting = 128;

// For a parse callback: whether the event opens an array or object past kMaxJsonNesting.
bool opens_past_nesting_limit(int depth, Json::parse_event_t event);

// Compact text (no blanks), as every answer and event payload is written.
std::string to_compact_text(const Json& value);

// The value, or JSON null when there is none (a field the page reads as "not known").
template <class T>
Json json_or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Identity overload, so bodies may answer a Json directly.
inline Json to_json(const Json& value) { return value; }

// How the JSON reader names a value it did not expect, as in
// "invalid type: <found>, expected <wanted>": null, boolean `true`, integer `5`,
// floating point `1.5`, string "text", map, sequence.
std::string describe_unexpected(const Json& found);

// "invalid type: <found>, expected <wanted>".
std::string invalid_type_message(const Json& found, std::string_view wanted);

}  // namespace veldrin
