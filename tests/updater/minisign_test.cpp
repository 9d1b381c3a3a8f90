/*
 * Checks verify_minisign against keys and signatures from the MinisignKeyPair helper and, where it
 * is installed, from the minisign tool itself. The function takes the file bytes, the whole
 * signature file and the whole public key file, the last two each base64-encoded as one string.
 * Each refusal test starts from a signature that verifies and changes exactly one thing: a
 * SignatureParts field, the signed file or the key text. A refusal can therefore only come from
 * that change. decode_base64 is checked on its own for strict, canonical input.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "minisign_signer.h"
#include "support/read_file.h"

namespace veldrin::updater {
namespace {

using testing::base64;
using testing::MinisignKeyPair;
using testing::SignatureParts;
using veldrin::testing::read_file;

// The span borrows the string's bytes without copying, so text must outlive its use; a temporary
// passed inline lives to the end of the full expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The explicit length keeps the bytes after the embedded zero byte, which a plain C-string
// constructor would cut off.
const std::string kFile = std::string("MZ\x90\x00 an update file", 20);

TEST(Minisign, AcceptsPrehashedAndLegacySignatures) {
  MinisignKeyPair keys;
  // Both signing modes share one key pair; the bool is streamed on failure to tell the two runs
  // apart.
  for (bool prehashed : {true, false}) {
    SignatureParts parts = keys.sign(kFile, prehashed);
    EXPECT_TRUE(verify_minisign(bytes_of(kFile), parts.text(), keys.public_key_text()))
        << prehashed;
    // The same signature file with Windows line endings.
    std::string crlf = parts.untrusted_line + "\r\n" +
                       base64(parts.algorithm + parts.key_id + parts.signature) + "\r\n" +
                       parts.trusted_line + "\r\n" + base64(parts.global_signature);
    // The rebuilt file joins its four lines with "\r\n" and has no break after the last one, so
    // verification must accept Windows line endings and a missing final newline.
    EXPECT_TRUE(verify_minisign(bytes_of(kFile), base64(crlf), keys.public_key_text()));
  }
}

TEST(Minisign, RefusesEveryDamagedPart) {
  MinisignKeyPair keys, other;
  // Each case damages a fresh copy of this signature, so no damage carries over into the next
  // case.
  const SignatureParts good = keys.sign(kFile);
  struct Case {
    const char* name;
    // The callback gets the signature parts, the file text and the key text by reference; each
    // loop round rebuilds all three from the good values.
    std::function<void(SignatureParts&, std::string& file, std::string& key)> damage;
  };
  // The legacy-tag case is refused only because good is prehashed, so the tag no longer matches
  // how the signature was made.
  const std::vector<Case> cases = {
      {"flipped file byte", [](auto&, std::string& file, auto&) { file[5] ^= 0x01; }},
      {"appended file byte", [](auto&, std::string& file, auto&) { file += 'x'; }},
      {"edited trusted comment", [](SignatureParts& p, auto&, auto&) { p.trusted_line += "!"; }},
      {"flipped global signature",
       [](SignatureParts& p, auto&, auto&) { p.global_signature[10] ^= 0x01; }},
      {"flipped signature", [](SignatureParts& p, auto&, auto&) { p.signature[0] ^= 0x80; }},
      {"legacy tag on a prehashed signature",
       [](SignatureParts& p, auto&, auto&) { p.algorithm = "Ed"; }},
      {"unknown algorithm", [](SignatureParts& p, auto&, auto&) { p.algorithm = "EX"; }},
      {"another key id", [](SignatureParts& p, auto&, auto&) { p.key_id[0] ^= 0x01; }},
      {"another key", [&](auto&, auto&, std::string& key) { key = other.public_key_text(); }},
      {"short signature", [](SignatureParts& p, auto&, auto&) { p.signature.pop_back(); }},
      {"long global signature", [](SignatureParts& p, auto&, auto&) { p.global_signature += 'x'; }},
      {"missing untrusted prefix",
       [](SignatureParts& p, auto&, auto&) { p.untrusted_line = "signature from a key"; }},
      {"missing trusted prefix",
       [](SignatureParts& p, auto&, auto&) { p.trusted_line = p.trusted_line.substr(8); }},
  };
  for (const Case& c : cases) {
    // A copy, so this round's damage stays out of good.
    SignatureParts parts = good;
    std::string file = kFile, key = keys.public_key_text();
    c.damage(parts, file, key);
    EXPECT_FALSE(verify_minisign(bytes_of(file), parts.text(), key)) << c.name;
  }
}

TEST(Minisign, RefusesMalformedFiles) {
  MinisignKeyPair keys;
  const SignatureParts parts = keys.sign(kFile);
  const std::string key = keys.public_key_text();
  const std::string file_text = parts.file_text();
  // Drops the last line: rfind starts at size - 2 to skip the final newline, so for "a\nb\nc\nd\n"
  // it finds the newline at index 5 and the +1 keeps "a\nb\nc\n".
  std::string three_lines = file_text.substr(0, file_text.rfind('\n', file_text.size() - 2) + 1);
  // "blank inside" puts a blank into the base64 text at offset 8, and "not UTF-8" replaces only
  // the first line with one holding a 0xff byte while the rest stays valid, so only the UTF-8
  // check can refuse it.
  const std::vector<std::pair<const char*, std::string>> signatures = {
      {"three lines", base64(three_lines)},
      {"five lines", base64(file_text + "extra\n")},
      {"not base64", "!!" + parts.text()},
      {"cut short", parts.text().substr(0, parts.text().size() - 1)},
      {"blank inside", parts.text().insert(8, " ")},
      {"empty", ""},
      {"not UTF-8",
       base64("untrusted comment: \xff\n" + file_text.substr(file_text.find('\n') + 1))},
  };
  for (const auto& [name, text] : signatures) {
    EXPECT_FALSE(verify_minisign(bytes_of(kFile), text, key)) << name;
  }
  // Builds a public key file of a comment line and a base64 line, each ending in a newline, then
  // base64-encodes the whole as verify_minisign expects.
  auto key_file = [&](const std::string& comment, const std::string& key_bytes) {
    return base64(comment + "\n" + base64(key_bytes) + "\n");
  };
  // Raw key layout is the algorithm tag, the key id, then the public key bytes; in minisign's
  // format this is 2 + 8 + 32 = 42 bytes, so the 41-byte prefix below is one byte short.
  const std::string key_bytes =
      "Ed" + keys.key_id + std::string(keys.public_key.begin(), keys.public_key.end());
  // The hand-built key must verify first, so each refusal below is due to its single change.
  EXPECT_TRUE(
      verify_minisign(bytes_of(kFile), parts.text(), key_file("untrusted comment: k", key_bytes)));
  // A key keeps the "Ed" tag even for prehashed signatures, so "ED" is refused; the comment line
  // must carry the "untrusted comment: " prefix, and a file with only the base64 line is refused.
  const std::vector<std::pair<const char*, std::string>> keys_texts = {
      {"short key", key_file("untrusted comment: k", key_bytes.substr(0, 41))},
      {"long key", key_file("untrusted comment: k", key_bytes + "x")},
      {"prehashed tag on a key", key_file("untrusted comment: k", "ED" + key_bytes.substr(2))},
      {"missing prefix", key_file("minisign public key", key_bytes)},
      {"one line", base64(base64(key_bytes) + "\n")},
      {"not base64", "*" + key.substr(1)},
  };
  for (const auto& [name, text] : keys_texts) {
    EXPECT_FALSE(verify_minisign(bytes_of(kFile), parts.text(), text)) << name;
  }
}

TEST(Minisign, DecodesStrictBase64) {
  EXPECT_EQ(*decode_base64("aGk="), "hi");
  EXPECT_EQ(*decode_base64(""), "");
  // Refused in turn: missing padding, non-zero unused bits in the last character, a blank, a
  // trailing newline, extra padding, a character outside the standard alphabet, and padding before
  // the end.
  for (const char* text : {"aGk", "aGl=", "aG k=", "aGk=\n", "aGk==", "a-k=", "aGk=aGk="}) {
    EXPECT_FALSE(decode_base64(text)) << text;
  }
}

// Keys and signatures made by Debian's minisign tool, prehashed by default and legacy with -l.
TEST(Minisign, VerifiesWhatTheMinisignToolSigns) {
  // A missing tool fails the test when CI is set and skips it otherwise.
  if (std::system("command -v minisign >/dev/null 2>&1") != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "minisign is not installed";
    GTEST_SKIP() << "minisign is not installed";
  }
  std::string folder_template =
      (std::filesystem::temp_directory_path() / "veldrin-minisign-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, hence the mutable string passed through data().
  ASSERT_NE(mkdtemp(folder_template.data()), nullptr);
  const std::filesystem::path folder = folder_template;
  const std::string dir = folder.string();
  { std::ofstream(folder / "update.exe", std::ios::binary) << kFile; }
  // The scope around the ofstream above closes it, so the file is flushed before the tool reads
  // it; -W makes a key without a password and stdin is /dev/null, so the tool cannot wait for
  // input.
  ASSERT_EQ(std::system(("minisign -G -W -p '" + dir + "/key.pub' -s '" + dir +
                         "/key.sec' >/dev/null 2>&1 </dev/null")
                            .c_str()),
            0);
  // Key and signature files are read whole and base64-encoded, the form verify_minisign takes.
  const std::string public_key = base64(read_file(folder / "key.pub"));
  // An empty flag gives the tool's default prehashed signature, and -l gives the legacy one.
  for (const char* flags : {"", "-l"}) {
    ASSERT_EQ(
        std::system(("minisign -S " + std::string(flags) + " -s '" + dir + "/key.sec' -m '" + dir +
                     "/update.exe' -x '" + dir + "/update.minisig' >/dev/null 2>&1 </dev/null")
                        .c_str()),
        0);
    const std::string signature = base64(read_file(folder / "update.minisig"));
    EXPECT_TRUE(verify_minisign(bytes_of(kFile), signature, public_key)) << flags;
    // The same signature over the file with one added byte must fail.
    EXPECT_FALSE(verify_minisign(bytes_of(kFile + "!"), signature, public_key)) << flags;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace veldrin::updater
