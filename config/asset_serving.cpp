/*
 * Answers the page's requests for embedded files. serve_asset_request cleans the request path,
 * tries a fixed list of keys in the asset table and falls back to the entry document. It names the
 * content type by sniffing the body before it trusts the extension. It then adds the headers the
 * page's fetch can read, and puts the content security policy on every HTML answer.
 */
#include "config/asset_serving.h"

#include <array>
#include <cstdint>

#include "common/ascii.h"
#include "common/utf8.h"
#include "config/build_constants.h"

namespace veldrin::config {

namespace {

// Gives -1 for anything that is not a hex digit, which makes percent_decode keep the "%" as it is.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" becomes its byte; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  // Decoding happens before asset_key splits the path, so "%2F" (2*16+15 = 47) becomes a separator
  // just like a typed slash; "a%20b" gives "a b", and "%zz" stays as three bytes.
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return bytes;
}

// "/" and the path's components joined with "/"; backslashes separate too, and empty and "."
// components are dropped.
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The loop runs up to start == size so the part after the last separator is kept: "a//./b\\c"
  // gives "/a/b/c". Each key starts with "/", the form every candidate in serve_asset_request
  // takes.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool is_html(std::string_view bytes) {
  static constexpr std::array<std::string_view, 17> kTags = {"<!DOCTYPE HTML",
                                                             "<HTML",
                                                             "<HEAD",
                                                             "<SCRIPT",
                                                             "<IFRAME",
                                                             "<H1",
                                                             "<DIV",
                                                             "<FONT",
                                                             "<TABLE",
                                                             "<A",
                                                             "<STYLE",
                                                             "<TITLE",
                                                             "<B",
                                                             "<BODY",
                                                             "<BR",
                                                             "<P",
                                                             "<!--"};
  // Leading whitespace is skipped, case is ignored, and a tag counts only when a ">" or a space
  // follows it. So "<b>" and "<P class" match, while "<Bx" and "<ABBR" do not.
  const std::size_t first = bytes.find_first_not_of(" \t\n\f\r");
  if (first == std::string_view::npos) return false;
  bytes.remove_prefix(first);
  for (std::string_view tag : kTags) {
    if (starts_with_ignoring_case(bytes, tag) && bytes.size() > tag.size() &&
        (bytes[tag.size()] == '>' || bytes[tag.size()] == ' ')) {
      return true;
    }
  }
  return false;
}

// The types that the content's leading bytes give away; empty when nothing is recognised.
std::string_view sniffed_type(std::string_view bytes) {
  struct Magic {
    std::string_view prefix;
    std::string_view type;
  };
  static constexpr std::array<Magic, 10> kMagic = {{
      {"\x89PNG\r\n\x1A\n", "image/png"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"%PDF-", "application/pdf"},
      {"PK\x03\x04", "application/zip"},
      {"\x1F\x8B\x08", "application/gzip"},
      {std::string_view("\0asm", 4), "application/wasm"},
      {std::string_view("\0\0\1\0", 4), "image/x-icon"},
      {"<?xml", "text/xml"},
  }};
  // HTML is tried before the leading-byte table. A RIFF file counts as image/webp only when bytes
  // 8 to 11 read "WEBP", which needs at least 12 bytes.
  if (is_html(bytes)) return "text/html";
  for (const Magic& magic : kMagic) {
    if (bytes.starts_with(magic.prefix)) return magic.type;
  }
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  // An empty result makes content_type_for fall back to the extension.
  return {};
}

std::string_view type_for_extension(std::string_view path) {
  // The extension is everything after the last dot and is compared case-sensitively, so "app.JS"
  // is not in the table. No dot gives application/octet-stream, and an extension not in the table
  // gives text/html.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string_view extension = path.substr(dot + 1);
  struct Row {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Row, 16> kTable = {{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Row& row : kTable) {
    if (row.extension == extension) return row.type;
  }
  return "text/html";
}

// scheme://host[:port] of an absolute address, or empty.
std::string origin_of(std::string_view address) {
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  const std::size_t authority = scheme_end + 3;
  std::size_t end = address.find_first_of("/?#", authority);
  if (end == std::string_view::npos) end = address.size();
  std::string_view host = address.substr(authority, end - authority);
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    host.remove_prefix(at + 1);
  }
  if (host.empty()) return {};
  std::string origin(address.substr(0, authority));
  origin += host;
  for (char& c : origin) c = to_ascii_lower(c);
  return origin;
}

// The page's fetch() sees only these headers: the scheme answer's own type does not show.
void add_type_and_origin(ServedResponse& response) {
  response.headers.emplace_back("Content-Type", response.mime_type);
  response.headers.emplace_back("Access-Control-Allow-Origin", kPageOrigin);
}

}  // namespace

std::string content_type_for(std::string_view path, std::string_view bytes) {
  // SVG skips sniffing because one that opens with an XML declaration would sniff as text/xml.
  // Other paths trust a recognised body over their extension, so a PNG named x.bin is served as
  // image/png.
  if (!path.ends_with(".svg")) {
    const std::string_view sniffed = sniffed_type(bytes);
    if (!sniffed.empty() && sniffed != "text/plain") return std::string(sniffed);
  }
  return std::string(type_for_extension(path));
}

std::string page_content_security_policy(std::string_view api_base) {
  const std::string origin = origin_of(api_base);
  const std::string api = origin.empty() ? std::string() : " " + origin;
  // Pictures come from https addresses and the web API's own origin, as the page shows them.
  return "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; "
         "frame-src 'none'; connect-src 'self'" +
         api + "; img-src 'self' https:" + api + "; style-src 'self' 'unsafe-inline'";
}

ServedResponse serve_asset_request(const EmbeddedAssetSet& set, std::string_view request_path) {
  // The query and fragment are cut and one trailing slash is dropped, so "/games/?tab=1" ends as
  // "games" once decoded and stripped of its leading slash. "/" and "" both become index.html.
  std::string_view raw = request_path.substr(0, request_path.find_first_of("?#"));
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = to_valid_utf8(percent_decode(raw));
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  ServedResponse response;
  // The first candidate found wins. For "settings" the order is "/settings", "/settings.html",
  // "/settings/index.html", then "/index.html", so any path the set lacks gets the entry document
  // rather than an error.
  for (const std::string& candidate : {asset_key(path), asset_key(path + ".html"),
                                       asset_key(path + "/index.html"), asset_key("index.html")}) {
    std::optional<std::string> body = lookup_asset(set, candidate);
    if (!body) continue;
    response.mime_type = content_type_for(candidate, *body);
    response.body = std::move(*body);
    add_type_and_origin(response);
    // The entry document carries the policy: this page can start downloads and programs.
    if (response.mime_type == "text/html") {
      // The type comes from content_type_for, so any file sniffed as HTML carries the policy,
      // whatever its name.
      response.headers.emplace_back("Content-Security-Policy",
                                    page_content_security_policy(kApiBase));
    }
    return response;
  }
  // Reached only when even "/index.html" is not in the set; the answer still carries the type and
  // origin headers.
  response.status = 500;
  response.mime_type = "text/plain";
  response.body = "The launcher's page is missing from this build.";
  add_type_and_origin(response);
  return response;
}

}  // namespace veldrin::config
