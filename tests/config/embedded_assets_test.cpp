/*
 * Checks that the embedded asset set matches the files of the web build and that reading it back
 * is strict. The first test loads every built file and pairs each embedded asset with the file of
 * the same path. For each pair it checks that the compressed bytes are smaller and that lookup
 * gives back the file's exact bytes. It also checks that the single script hash is the quoted
 * SHA-256 form of the script, and that serving gives the expected MIME types. The second test
 * checks that lookup matches paths exactly and refuses compressed streams that are cut short or
 * have extra bytes.
 */
#include "config/embedded_assets.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "asset_fixture.h"
#include "config/asset_serving.h"

namespace veldrin::config {
namespace {

namespace fs = std::filesystem;

// Keys are "/" plus the path relative to the build root with forward slashes, so
// root/assets/app.js becomes "/assets/app.js", the same form as asset.path.
std::map<std::string, std::string> page_build_files() {
  std::map<std::string, std::string> files;
  const fs::path root = VELDRIN_WEB_DIST;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories and other non-regular entries are skipped, so only file contents are compared.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files["/" + fs::relative(entry.path(), root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// Hashes the bytes with SHA-256, base64-encodes the digest and wraps it as 'sha256-…' with single
// quotes.
std::string script_hash(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  // EVP_EncodeBlock writes 4 characters per 3 input bytes plus a NUL, so a 32-byte digest needs
  // 44+1 bytes; resizing to the returned count drops the NUL and the unused space.
  std::string base64(64, '\0');
  base64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest, length)));
  return "'sha256-" + base64 + "'";
}

TEST(EmbeddedAssets, HoldTheThreePageFilesAndDecompressToTheirBytes) {
  const auto files = page_build_files();
  const EmbeddedAssetSet& set = embedded_asset_set();
  // Both sides must hold three entries, so an asset that is missing from the build, or an extra
  // one, fails here before any pairing.
  ASSERT_EQ(set.assets.size(), 3u);
  ASSERT_EQ(files.size(), 3u);
  std::string script_path;
  for (const EmbeddedAsset& asset : set.assets) {
    SCOPED_TRACE(std::string(asset.path));
    const auto file = files.find(std::string(asset.path));
    ASSERT_NE(file, files.end());
    EXPECT_LT(asset.compressed.size(), file->second.size());
    EXPECT_EQ(lookup_asset(set, asset.path), file->second);
    // The script path is kept for the hash and reference checks below; an empty path means no .js
    // asset was embedded.
    if (asset.path.ends_with(".js")) script_path = asset.path;
  }
  ASSERT_TRUE(files.contains("/index.html"));
  ASSERT_FALSE(script_path.empty());
  ASSERT_EQ(set.script_hashes.size(), 1u);
  EXPECT_EQ(set.script_hashes[0], script_hash(files.at(script_path)));
  // 53 is 8 characters for "'sha256-", 44 base64 characters of a 32-byte digest, and 1 closing
  // quote.
  EXPECT_EQ(set.script_hashes[0].size(), 53u);

  // The entry document refers to the embedded script and style sheet by their paths.
  const auto entry = serve_asset_request(set, "/");
  EXPECT_EQ(entry.mime_type, "text/html");
  EXPECT_NE(entry.body.find("src=\"" + script_path + "\""), std::string::npos);
  EXPECT_EQ(serve_asset_request(set, script_path).mime_type, "text/javascript");
  for (const auto& [path, bytes] : files) {
    if (path.ends_with(".css")) {
      EXPECT_EQ(serve_asset_request(set, path).mime_type, "text/css");
    }
  }
}

TEST(EmbeddedAssets, LookupFindsOnlyExactPathsAndRejectsDamagedStreams) {
  const EmbeddedAssetSet& set = embedded_asset_set();
  EXPECT_TRUE(lookup_asset(set, "/index.html").has_value());
  // A missing leading slash or a different letter case is a miss, not a fallback match.
  EXPECT_FALSE(lookup_asset(set, "index.html").has_value());
  EXPECT_FALSE(lookup_asset(set, "/INDEX.HTML").has_value());
  EXPECT_FALSE(lookup_asset(set, "/missing.js").has_value());

  testing::AssetFixture fixture;
  // A long run of one byte makes a large stream, so a cut at its end falls inside real compressed
  // data.
  fixture.add("/whole.txt", std::string(300000, 'v'));
  // This drops the final byte of an otherwise valid stream.
  std::vector<std::uint8_t> truncated(fixture.set().assets[0].compressed.begin(),
                                      fixture.set().assets[0].compressed.end() - 1);
  std::vector<std::uint8_t> trailing(fixture.set().assets[0].compressed.begin(),
                                     fixture.set().assets[0].compressed.end());
  // One zero byte is appended after the stream's end.
  trailing.push_back(0);
  fixture.add_raw("/truncated.txt", truncated).add_raw("/trailing.txt", trailing);
  EXPECT_EQ(lookup_asset(fixture.set(), "/whole.txt"), std::string(300000, 'v'));
  // Both damaged streams must give no value at all, not partial or padded text.
  EXPECT_FALSE(lookup_asset(fixture.set(), "/truncated.txt").has_value());
  EXPECT_FALSE(lookup_asset(fixture.set(), "/trailing.txt").has_value());
}

}  // namespace
}  // namespace veldrin::config
