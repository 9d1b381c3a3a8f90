#include "host/bridge_message.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace veldrin::host {

namespace {

constexpr std::uint8_t kNotInAlphabet = 0xff;

// The value of each base64 character; "=" counts as 0 and marks the padding.
constexpr std::array<std::uint8_t, 256> base64_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  values['='] = 0;
  return values;
}

// Every group of four alphabet characters gives three bytes, less one for each of its last
// two characters that is "="; the text ends at its first NUL, as a C string does.
std::vector<std::uint8_t> decode_base64(std::string_view text) {
  static constexpr std::array<std::uint8_t, 256> kValues = base64_values();
  text = text.substr(0, text.find('\0'));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int count = 0;
  char last = 0, before_last = 0;
  for (char c : text) {
    std::uint8_t value = kValues[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet) continue;
    before_last = last;
    last = c;
    group = (group << 6) | value;
    if (++count < 4) continue;
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (before_last != '=') bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (last != '=') bytes.push_back(static_cast<std::uint8_t>(group));
    count = 0;
  }
  return bytes;
}

}  // namespace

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
    invocation.arguments = decode_base64(message["bytes"].get_ref<const std::string&>());
  } else if (auto args = message.find("args"); args != message.end()) {
    invocation.arguments = std::move(*args);
  } else {
    invocation.arguments = Json::object();
  }
  return true;
}

std::string reply_envelope(const InvokeOutcome& outcome) {
  const std::string& json = outcome.json.empty() ? std::string("null") : outcome.json;
  return outcome.ok ? "{\"ok\":true,\"value\":" + json + "}"
                    : "{\"ok\":false,\"error\":" + json + "}";
}

}  // namespace veldrin::host
