#include "config/asset_serving.h"

#include <gtest/gtest.h>

#include "asset_fixture.h"
#include "config/build_constants.h"

namespace veldrin::config {
namespace {

const std::string kEntry = "<!doctype html>\n<html lang=\"en\"><body>entry</body></html>";
const std::string kScript = "console.log('veldrin');";
const std::string kStyle = "body{background:#090909}";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "pixels";

testing::AssetFixture page_fixture() {
  testing::AssetFixture fixture;
  fixture.add("/index.html", kEntry)
      .add("/assets/index-abc.js", kScript)
      .add("/assets/index-abc.css", kStyle)
      .add("/about.html", "  <P>about</p>")
      .add("/docs/index.html", "<!-- docs -->\n<div>docs</div>")
      .add("/assets/café.js", "let cafe;")
      .add("/\xEF\xBF\xBD.js", "let replaced;")
      .add("/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>")
      .add("/notes.txt", "<html >looks like a page")
      .add("/plain.txt", "just text")
      .add("/data.json", "{\"a\":1}")
      .add("/picture.dat", kPng)
      .add("/raw", "no extension")
      .add("/page.weird", "hello")
      .add("/feed.jsonld", "{}");
  return fixture;
}

struct ServeRow {
  const char* request;
  std::string body;
  const char* mime_type;
};

TEST(AssetServing, AnswersEveryPathWithAnAssetOrTheEntryDocument) {
  const auto fixture = page_fixture();
  const ServeRow rows[] = {
      {"/", kEntry, "text/html"},
      {"", kEntry, "text/html"},
      {"/index.html", kEntry, "text/html"},
      {"/admin", kEntry, "text/html"},
      {"/admin/", kEntry, "text/html"},
      {"/admin/stats", kEntry, "text/html"},
      {"/assets/index-abc.js", kScript, "text/javascript"},
      {"/assets/index-abc.css", kStyle, "text/css"},
      {"/assets/index-missing.js", kEntry, "text/html"},
      {"/favicon.ico", kEntry, "text/html"},
      // Query and fragment do not change the asset.
      {"/assets/index-abc.js?v=2#top", kScript, "text/javascript"},
      {"/?page=game", kEntry, "text/html"},
      {"/#/settings", kEntry, "text/html"},
      {"/assets/index-abc.css#x?y", kStyle, "text/css"},
      // Percent-decoding, also of an encoded dot, and invalid UTF-8.
      {"/index%2Ehtml", kEntry, "text/html"},
      {"/assets/index-abc%2ejs", kScript, "text/javascript"},
      {"/assets/caf%C3%A9.js", "let cafe;", "text/javascript"},
      {"/%FF.js", "let replaced;", "text/javascript"},
      {"/%E2%82.js", "let replaced;", "text/javascript"},
      {"/assets/index-abc.js%", kEntry, "text/html"},
      // Separators: backslashes and repeated slashes.
      {"/assets\\index-abc.js", kScript, "text/javascript"},
      {"//assets//index-abc.js", kScript, "text/javascript"},
      {"/assets%5Cindex-abc.js", kScript, "text/javascript"},
      // Fallbacks: path.html, then path/index.html.
      {"/about", "  <P>about</p>", "text/html"},
      {"/about/", "  <P>about</p>", "text/html"},
      {"/docs", "<!-- docs -->\n<div>docs</div>", "text/html"},
      {"/docs/", "<!-- docs -->\n<div>docs</div>", "text/html"},
  };
  for (const ServeRow& row : rows) {
    SCOPED_TRACE(row.request);
    const ServedResponse response = serve_asset_request(fixture.set(), row.request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, row.body);
    EXPECT_EQ(response.mime_type, row.mime_type);
  }
}

TEST(AssetServing, ChoosesTheContentTypeBySniffingThenByExtension) {
  const auto fixture = page_fixture();
  const std::pair<const char*, const char*> rows[] = {
      {"/logo.svg", "image/svg+xml"},  // never sniffed
      {"/notes.txt", "text/html"},     // a recognised type wins
      {"/plain.txt", "text/plain"},    // nothing recognised: the extension
      {"/data.json", "application/json"},
      {"/picture.dat", "image/png"},
      {"/raw", "application/octet-stream"},  // no "." at all
      {"/page.weird", "text/html"},          // any other extension
      {"/feed.jsonld", "application/ld+json"},
  };
  for (const auto& [request, mime_type] : rows) {
    SCOPED_TRACE(request);
    EXPECT_EQ(serve_asset_request(fixture.set(), request).mime_type, mime_type);
  }
}

TEST(AssetServing, RecognisesHtmlOnlyByAWholeLeadingTag) {
  const std::pair<const char*, const char*> rows[] = {
      {"<!DOCTYPE html>", "text/html"},
      {"\n\t  <html>", "text/html"},
      {"<HeAd >", "text/html"},
      {"<b>bold</b>", "text/html"},
      {"<!-- note -->", "text/html"},
      {"<body", "text/csv"},  // no ">" or blank after the tag
      {"<bodyguard>", "text/csv"},
      {"text <html>", "text/csv"},
      {"GIF89a....", "image/gif"},
      {"%PDF-1.7", "application/pdf"},
      {"", "text/csv"},
  };
  for (const auto& [bytes, mime_type] : rows) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(content_type_for("/table.csv", bytes), mime_type);
  }
  EXPECT_EQ(content_type_for("/mark.svg", "<html>"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/script.mjs", "export {}"), "text/javascript");
  EXPECT_EQ(content_type_for("/style.less", "a{}"), "text/css");
  EXPECT_EQ(content_type_for("/favicon.ico", "xx"), "image/vnd.microsoft.icon");
}

TEST(AssetServing, NamesTypeAndPageOriginAndGuardsOnlyTheEntryDocument) {
  const auto fixture = page_fixture();
  const ServedResponse entry = serve_asset_request(fixture.set(), "/admin");
  const ServedResponse script = serve_asset_request(fixture.set(), "/assets/index-abc.js");

  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(entry.headers,
            (Headers{{"Content-Type", "text/html"},
                     {"Access-Control-Allow-Origin", "veldrin://localhost"},
                     {"Content-Security-Policy", page_content_security_policy(kApiBase)}}));
  EXPECT_EQ(script.headers, (Headers{{"Content-Type", "text/javascript"},
                                     {"Access-Control-Allow-Origin", "veldrin://localhost"}}));
}

TEST(AssetServing, PolicyAllowsOnlyThePageAndTheConfiguredApiOrigin) {
  EXPECT_EQ(page_content_security_policy(""),
            "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; "
            "frame-src 'none'; connect-src 'self'; img-src 'self' https:; "
            "style-src 'self' 'unsafe-inline'");
  const std::pair<const char*, const char*> origins[] = {
      {"https://api.veldrin.example", "https://api.veldrin.example"},
      {"https://api.veldrin.example/", "https://api.veldrin.example"},
      {"https://API.Veldrin.Example:8443/v1?x#y", "https://api.veldrin.example:8443"},
      {"http://user:secret@127.0.0.1:8080/api", "http://127.0.0.1:8080"},
  };
  for (const auto& [base, origin] : origins) {
    SCOPED_TRACE(base);
    EXPECT_NE(page_content_security_policy(base).find(std::string("; connect-src 'self' ") +
                                                      origin + "; img-src 'self' https: " + origin +
                                                      "; style-src"),
              std::string::npos);
  }
  EXPECT_NE(page_content_security_policy("not an address").find("; connect-src 'self'; "),
            std::string::npos);
}

TEST(AssetServing, FailsWithPlainTextOnlyWithoutAnEntryDocument) {
  testing::AssetFixture fixture;
  fixture.add("/assets/index-abc.js", kScript);
  const ServedResponse response = serve_asset_request(fixture.set(), "/admin");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.mime_type, "text/plain");
  EXPECT_FALSE(response.body.empty());
  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(response.headers, (Headers{{"Content-Type", "text/plain"},
                                       {"Access-Control-Allow-Origin", "veldrin://localhost"}}));

  // A damaged stream counts as missing, so its path falls back like any other.
  fixture.add("/index.html", kEntry).add_raw("/broken.js", {0x1b, 0xff, 0x00, 0x42});
  EXPECT_EQ(serve_asset_request(fixture.set(), "/broken.js").body, kEntry);
}

}  // namespace
}  // namespace veldrin::config
