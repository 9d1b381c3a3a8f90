#include "host/linux/bridge_message.h"

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace veldrin::host::gtk {

bool read_bridge_message(const char* text, Invocation& invocation) {
  bool too_deep = false;
  auto limit_nesting = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    if (!opens_past_nesting_limit(depth, event)) return true;
    too_deep = true;
    return false;  // the deep part is not even built
  };
  Json message = Json::parse(text, limit_nesting, false);
  if (too_deep || !message.is_object() || !message.contains("name") ||
      !message["name"].is_string()) {
    return false;
  }
  invocation.name = message["name"].get<std::string>();
  if (message.contains("bytes")) {
    if (!message["bytes"].is_string()) return false;
    gsize length = 0;
    g_autofree guchar* decoded =
        g_base64_decode(message["bytes"].get<std::string>().c_str(), &length);
    invocation.arguments = std::vector<std::uint8_t>(decoded, decoded + length);
  } else if (auto args = message.find("args"); args != message.end()) {
    invocation.arguments = std::move(*args);
  } else {
    invocation.arguments = Json::object();
  }
  return true;
}

}  // namespace veldrin::host::gtk
