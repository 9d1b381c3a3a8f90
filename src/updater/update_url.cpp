#include "updater/update_url.h"

#include <array>
#include <utility>

#include "common/ascii.h"
#include "common/percent_encoding.h"

namespace veldrin::updater {

namespace {

constexpr const char* kInvalidUrl = "Invalid URL.";

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Controls, space, '"', '<', '>' and non-ASCII bytes are encoded everywhere; the path also
// encodes '`', '{' and '}', the query and fragment a single quote.
bool needs_encoding(unsigned char c, bool in_path) {
  if (c <= 0x20 || c >= 0x7f) return true;
  if (c == '"' || c == '<' || c == '>') return true;
  if (in_path) return c == '`' || c == '{' || c == '}';
  return c == '\'';
}

std::string encode_part(std::string_view part, bool in_path) {
  return percent_encode(part, [in_path](unsigned char c) { return needs_encoding(c, in_path); });
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

Result<std::string> parse_absolute_url(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos || !is_alpha(text[0])) return fail(kInvalidUrl);
  std::string url;
  for (char c : text.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return fail(kInvalidUrl);
    url += to_ascii_lower(c);
  }
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return fail(kInvalidUrl);
  rest.remove_prefix(2);
  std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty()) return fail(kInvalidUrl);
  for (unsigned char c : authority) {
    if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '"' || c == '<' || c == '>' || c == '{' ||
        c == '}' || c == '`' || c == '^' || c == '|') {
      return fail(kInvalidUrl);
    }
  }
  url += "://";
  url += authority;
  rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  std::size_t fragment = rest.find('#');
  std::string_view before_fragment = rest.substr(0, fragment);
  std::size_t query = before_fragment.find('?');
  std::string_view path = before_fragment.substr(0, query);
  url += path.empty() ? std::string("/") : encode_part(path, true);
  if (query != std::string_view::npos)
    url += "?" + encode_part(before_fragment.substr(query + 1), false);
  if (fragment != std::string_view::npos)
    url += "#" + encode_part(rest.substr(fragment + 1), false);
  return url;
}

std::string_view url_scheme(std::string_view url) { return url.substr(0, url.find(':')); }

std::string encode_version_for_url(std::string_view version) {
  return percent_encode(version,
                        [](unsigned char c) { return c <= 0x1f || c == '+' || c >= 0x7f; });
}

Result<std::string> check_request_url(std::string_view endpoint, std::string_view current_version,
                                      std::string_view bundle_type) {
  Result<std::string> written = parse_absolute_url(endpoint);
  if (!written) return written;
  std::string url = std::move(*written);
  std::string version = encode_version_for_url(current_version);
  const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
      {"current_version", version},
      {"target", kUpdateTarget},
      {"arch", kUpdateArch},
      {"bundle_type", bundle_type},
  }};
  for (const auto& [name, value] : values) {
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : values) {
    replace_all(url, "{{" + std::string(name) + "}}", value);
  }
  return parse_absolute_url(url);
}

}  // namespace veldrin::updater
