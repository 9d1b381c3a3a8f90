#pragma once
// RFC 3339 date-times ("2026-01-31T12:00:00Z", "2026-01-31t12:00:00.5+01:00").

#include <string_view>

namespace veldrin::updater {

// Whether the text is one full date-time: date, "T", time with optional fraction, and "Z"
// or a numeric offset; fields within their ranges (a leap second 60 allowed).
bool is_rfc3339_date_time(std::string_view text);

}  // namespace veldrin::updater
