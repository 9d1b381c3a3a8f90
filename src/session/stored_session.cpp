#include "session/stored_session.h"

#include "common/utf8.h"

namespace veldrin::session {

namespace {

constexpr std::size_t kMinimumTokenLength = 40;

bool is_token_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

bool has_token_form(std::string_view token) {
  if (token.size() < kMinimumTokenLength) return false;
  for (char c : token) {
    if (!is_token_byte(c)) return false;
  }
  return true;
}

Result<std::string> write_session_text(const StoredAuthSession& session) {
  if (!is_valid_utf8(session.refresh_token)) return fail("Unable to prepare secure session");
  return to_compact_text(to_json(session));
}

bool fits_secret_limit(std::string_view utf8_text) {
  std::size_t units = 0;
  for (char c : utf8_text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // continuation bytes add no code unit
    units += byte >= 0xF0 ? 2 : 1;        // code points beyond the BMP take a surrogate pair
  }
  return units * 2 <= kSecretLimitBytes;
}

std::optional<StoredAuthSession> parse_session_text(std::string_view text) {
  // The reader takes a raw NUL byte for the end of its input and skips a leading byte-order
  // mark; neither is JSON text, so "...}\0junk" or a marked text would otherwise pass.
  if (text.find('\0') != std::string_view::npos || text.starts_with("\xEF\xBB\xBF")) {
    return std::nullopt;
  }
  // The reader keeps the last of repeated keys; count the field's occurrences ourselves.
  int token_keys = 0;
  Json::parser_callback_t count_keys = [&token_keys](int depth, Json::parse_event_t event,
                                                     Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1 && parsed == "refreshToken") {
      ++token_keys;
    }
    return true;
  };
  Json value = Json::parse(text, count_keys, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;

  const Json* token = nullptr;
  if (value.is_object()) {
    if (token_keys != 1) return std::nullopt;
    token = &value["refreshToken"];
  } else if (value.is_array()) {
    if (value.size() != 1) return std::nullopt;
    token = &value[0];
  }
  if (token == nullptr || !token->is_string()) return std::nullopt;
  return StoredAuthSession{token->get<std::string>()};
}

}  // namespace veldrin::session
