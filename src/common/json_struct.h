#pragma once
// Reading a record from JSON the way the page's arguments are read: from an object by field
// name (unknown keys ignored) or from an array of the fields in order, with the reader's
// inner messages ("missing field `x`", "invalid length 2, expected ...", "invalid type: ...").

#include <span>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace veldrin {

enum class FieldKind { kString, kUnsigned64 };

struct StructField {
  std::string_view name;
  FieldKind kind;
};

// On success the fields' values in declaration order, each of its kind.
Result<std::vector<Json>> read_struct(const Json& value, std::string_view struct_name,
                                      std::span<const StructField> fields);

}  // namespace veldrin
