#pragma once
// JSON as the launcher writes it: keys keep the order in which they were set, so every
// payload and answer keeps its documented key order.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace veldrin {

using Json = nlohmann::ordered_json;

// Compact text (no blanks), as every answer and event payload is written.
std::string to_compact_text(const Json& value);

// Identity overload, so bodies may answer a Json directly.
inline Json to_json(const Json& value) { return value; }

// How the JSON reader names a value it did not expect, as in
// "invalid type: <found>, expected <wanted>": null, boolean `true`, integer `5`,
// floating point `1.5`, string "text", map, sequence.
std::string describe_unexpected(const Json& found);

// "invalid type: <found>, expected <wanted>".
std::string invalid_type_message(const Json& found, std::string_view wanted);

}  // namespace veldrin
