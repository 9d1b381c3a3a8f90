/*
 * Reads a fixed list of string and u64 fields from a JSON value given either as an array, by
 * position, or as an object, by name. The field values come back in the order of the field list.
 * The first failing check decides the message, worded like describe_unexpected and
 * invalid_type_message.
 */
#include "common/json_struct.h"

#include <cstdint>
#include <optional>
#include <string>

namespace veldrin {

namespace {

std::optional<std::string> check_field(const Json& value, FieldKind kind) {
  switch (kind) {
    case FieldKind::kString:
      if (!value.is_string()) return invalid_type_message(value, "a string");
      return std::nullopt;
    case FieldKind::kUnsigned64:
      // Example: 7 passes. -3 is an integer but negative, which gives: invalid value: integer
      // `-3`, expected u64. A value of 1.5 or a string gives invalid type.
      if (value.is_number_unsigned()) return std::nullopt;
      // The parser holds "-0" as a signed zero; it is still a valid u64.
      if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return std::nullopt;
      if (value.is_number_integer()) {
        return "invalid value: " + describe_unexpected(value) + ", expected u64";
      }
      return invalid_type_message(value, "u64");
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<Json>> read_struct(const Json& value, std::string_view struct_name,
                                      std::span<const StructField> fields) {
  std::vector<Json> values;
  if (value.is_array()) {
    // Positions are checked up to the field count, each element's type before the next position. A
    // short array fails at its first missing slot: 1 element for 2 fields gives: invalid length 1,
    // expected struct Name with 2 elements.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= value.size()) {
        std::string wanted = "struct " + std::string(struct_name) + " with " +
                             std::to_string(fields.size()) +
                             (fields.size() == 1 ? " element" : " elements");
        return fail("invalid length " + std::to_string(value.size()) + ", expected " + wanted);
      }
      if (auto problem = check_field(value[i], fields[i].kind)) return fail(*problem);
      values.push_back(value[i]);
    }
    // Extra elements are reported only after every expected element has passed its check.
    if (value.size() > fields.size()) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected fewer elements in array");
    }
    return values;
  }
  if (!value.is_object()) {
    return fail(invalid_type_message(value, "struct " + std::string(struct_name)));
  }
  // Fields are checked in the object's own order, as a streaming reader meets them.
  std::vector<const Json*> found(fields.size(), nullptr);
  for (auto it = value.begin(); it != value.end(); ++it) {
    // A key that names no field is skipped. A field of the wrong type fails at its key, before any
    // missing field is reported.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (it.key() != fields[i].name) continue;
      if (auto problem = check_field(it.value(), fields[i].kind)) return fail(*problem);
      found[i] = &it.value();
    }
  }
  // Missing fields are looked for only after every present field has passed. The first field in
  // the list's order that is missing is the one named.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (found[i] == nullptr) return fail("missing field `" + std::string(fields[i].name) + "`");
    values.push_back(*found[i]);
  }
  return values;
}

}  // namespace veldrin
