#pragma once
// The rules of the stored session, apart from the store: the token's form, the credential's
// text and its size limit. Pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "session/stored_auth_session.h"

namespace veldrin::session {

// The credential may hold at most this many bytes of UTF-16 text (1280 code units).
inline constexpr std::size_t kSecretLimitBytes = 2560;

// At least 40 bytes, each an ASCII letter, a digit, "-" or "_". No upper limit here.
bool has_token_form(std::string_view token);

// The compact object {"refreshToken":"..."}; fails only for a token that is not UTF-8 text.
Result<std::string> write_session_text(const StoredAuthSession& session);

// Whether the text, counted as UTF-16 code units of two bytes, fits the credential.
bool fits_secret_limit(std::string_view utf8_text);

// The credential's text: an object holding "refreshToken" (a text) once, other keys
// skipped, or an array of exactly one text; JSON white space around it. Nothing when it is
// not a session.
std::optional<StoredAuthSession> parse_session_text(std::string_view text);

}  // namespace veldrin::session
