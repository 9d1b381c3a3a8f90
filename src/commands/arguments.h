#pragma once
// Reading a command's JSON arguments, with the host's argument-error frame:
// "invalid args `<key>` for command `<name>`: <inner message>".

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "host/invocation.h"

namespace veldrin::commands {

std::string argument_error(std::string_view command, std::string_view key, std::string_view inner);

// The JSON value under key, where it lies in the invocation (valid while the invocation
// lives), or the framed error for a missing key or a byte body.
Result<const Json*> json_argument(const host::Invocation& invocation, std::string_view key);

// A string argument (installPath).
Result<std::string> string_argument(const host::Invocation& invocation, std::string_view key);

// A JSON argument converted by reader, whose inner message is framed on failure.
template <class Reader>
auto read_argument(const host::Invocation& invocation, std::string_view key, Reader reader)
    -> decltype(reader(std::declval<const Json&>())) {
  Result<const Json*> value = json_argument(invocation, key);
  if (!value) return fail(value.error());
  auto converted = reader(**value);
  if (!converted) return fail(argument_error(invocation.name, key, converted.error()));
  return converted;
}

}  // namespace veldrin::commands
