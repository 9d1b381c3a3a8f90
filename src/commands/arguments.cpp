/*
 * Finds a command's named argument in its JSON body and puts every failure into the host's
 * argument-error sentence. The string reader and the typed readers therefore report missing keys,
 * byte bodies and wrong types in the same form.
 */
#include "commands/arguments.h"

#include <variant>

namespace veldrin::commands {

std::string argument_error(std::string_view command, std::string_view key, std::string_view inner) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(inner);
  return text;
}

Result<const Json*> json_argument(const host::Invocation& invocation, std::string_view key) {
  const std::string& name = invocation.name;
  // A byte body has no keys, so any key asked of it fails here.
  if (std::holds_alternative<std::vector<std::uint8_t>>(invocation.arguments)) {
    return fail(argument_error(name, key,
                               "command " + name + " expected a value for key " + std::string(key) +
                                   " but the IPC call used a bytes payload"));
  }
  const Json& arguments = std::get<Json>(invocation.arguments);
  // A body that is not an object, such as an array or null, is treated like an object that lacks
  // the key.
  if (arguments.is_object()) {
    auto found = arguments.find(std::string(key));
    // Points into the invocation's own JSON value, so it is valid only while the invocation lives.
    if (found != arguments.end()) return &*found;
  }
  return fail(
      argument_error(name, key, "command " + name + " missing required key " + std::string(key)));
}

Result<std::string> string_argument(const host::Invocation& invocation, std::string_view key) {
  return read_argument(invocation, key, [](const Json& value) -> Result<std::string> {
    // Example: {"installPath": 5} fails with: invalid type: integer `5`, expected a string.
    // read_argument then puts this message into the argument-error frame.
    if (!value.is_string()) return fail(invalid_type_message(value, "a string"));
    return value.get<std::string>();
  });
}

}  // namespace veldrin::commands
