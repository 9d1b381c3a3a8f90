#pragma once
// Absolute URLs as the update client handles them, and the rewrite of the endpoint template
// into the address of one check request.

#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrin::updater {

// The URL in its written form: scheme in lower case, then "://", a non-empty authority, and
// a path and query whose characters outside the URL set are percent-encoded (braces of the
// path become %7B and %7D; braces of a query stay). Fails with "Invalid URL." for a relative
// or otherwise unusable text (never shown).
Result<std::string> parse_absolute_url(std::string_view text);

// The scheme of a URL that parse_absolute_url accepted.
std::string_view url_scheme(std::string_view url);

// The version text for the address: bytes 00-1F, "+", 7F and above 7F as "%XX".
std::string encode_version_for_url(std::string_view version);

// The words put in for {{target}}, {{arch}} and {{bundle_type}}. The update server's contract
// speaks of the Windows build, so these keep its words.
inline constexpr const char* kUpdateTarget = "windows";
inline constexpr const char* kUpdateArch = "x86_64";
// This build records no packaging kind.
inline constexpr const char* kUnknownBundleType = "unknown";

// The check address for one endpoint: the endpoint's written form with every placeholder,
// percent-encoded ones first, replaced; the result parsed again.
Result<std::string> check_request_url(std::string_view endpoint, std::string_view current_version,
                                      std::string_view bundle_type);

}  // namespace veldrin::updater
