#pragma once
// One call from the page: a command name, its arguments and the responder that settles the
// page's pending promise.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "common/json.h"
#include "host/app_handle.h"

namespace veldrin::host {

// What the page passed: a JSON value (normally an object) or a raw byte body.
using InvokeArguments = std::variant<Json, std::vector<std::uint8_t>>;

struct InvokeOutcome {
  bool ok = false;
  // Success: the result as JSON text. Failure: a JSON value (the error sentence as a string).
  std::string json;
};

struct Invocation {
  std::string name;
  InvokeArguments arguments = Json::object();
  AppHandle* app = nullptr;  // the application of the invoking webview
  // Answers the page once. Callable from any thread; the host delivers on the main loop.
  std::function<void(InvokeOutcome)> respond;
};

}  // namespace veldrin::host
