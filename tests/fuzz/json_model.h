/*
 * read_json_model runs one JsonModel over the text. read skips white space, reads a single value
 * recursively, refuses any trailing bytes and records the greatest container depth seen. Members
 * and elements are collected only for the outermost container, because it is passed as top at
 * depth 1 and null below. single_string_member and string_elements then answer the rule questions
 * from that document. A refusal anywhere yields nullopt and no partial document.
 */
#pragma once
// An independent reading of RFC 8259 JSON text for the fuzz targets to compare the readers
// against: written from the grammar, not from the reader the launcher uses. It keeps only
// what the record and session rules look at: the outermost value's kind, the outermost
// object's members (in order, duplicates kept) and the outermost array's elements.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrin::fuzz {

// Only strings keep their content; other kinds keep their kind alone, so nested containers carry
// nothing.
struct ModelValue {
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  std::string text;  // the decoded string of a kString
};

struct ModelDocument {
  ModelValue::Kind kind = ModelValue::Kind::kNull;
  std::vector<std::pair<std::string, ModelValue>> members;  // outermost object
  std::vector<ModelValue> elements;                         // outermost array
  // Stays 0 for a scalar document; [[]] gives 2.
  int depth = 0;  // deepest nesting of arrays and objects, the outermost counted
};

class JsonModel {
 public:
  explicit JsonModel(std::string_view text) : text_(text) {}

  // White space after the value is allowed, but anything else refuses the whole text, e.g. "1 2".
  std::optional<ModelDocument> read() {
    ModelDocument document;
    skip_space();
    std::optional<ModelValue> value = read_value(1, &document);
    if (!value) return std::nullopt;
    skip_space();
    if (at_ != text_.size()) return std::nullopt;
    document.kind = value->kind;
    document.depth = deepest_;
    return document;
  }

 private:
  bool more() const { return at_ < text_.size(); }
  // Only to be called once more() is true.
  char peek() const { return text_[at_]; }

  // Only the four JSON white-space characters; a form feed or vertical tab is refused.
  void skip_space() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }

  // substr clamps at the end of the text, so a cut-off word such as "tru" simply fails to match.
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // top: where the outermost container's members or elements go (null below it).
  std::optional<ModelValue> read_value(int depth, ModelDocument* top) {
    if (!more()) return std::nullopt;
    ModelValue value;
    char c = peek();
    if (c == '{' || c == '[') {
      // Only containers count: the outermost is 1 and each nested one adds one, so {"a":[1]}
      // reaches 2.
      deepest_ = std::max(deepest_, depth);
      ++at_;
      bool object = c == '{';
      value.kind = object ? ModelValue::Kind::kObject : ModelValue::Kind::kArray;
      skip_space();
      // An empty container ends here. A trailing comma, as in [1,], makes the next read_value meet
      // the closing bracket and fail.
      if (more() && peek() == (object ? '}' : ']')) {
        ++at_;
        return value;
      }
      for (;;) {
        skip_space();
        std::string key;
        if (object) {
          std::optional<std::string> name = read_string();
          if (!name) return std::nullopt;
          key = std::move(*name);
          skip_space();
          if (!more() || peek() != ':') return std::nullopt;
          ++at_;
          skip_space();
        }
        std::optional<ModelValue> inner = read_value(depth + 1, nullptr);
        if (!inner) return std::nullopt;
        // Duplicate keys are all kept, in order, so callers can count them.
        if (top != nullptr && object) top->members.emplace_back(std::move(key), *inner);
        if (top != nullptr && !object) top->elements.push_back(*inner);
        skip_space();
        if (!more()) return std::nullopt;
        if (peek() == ',') {
          ++at_;
          continue;
        }
        if (peek() != (object ? '}' : ']')) return std::nullopt;
        ++at_;
        return value;
      }
    }
    if (c == '"') {
      std::optional<std::string> text = read_string();
      if (!text) return std::nullopt;
      value.kind = ModelValue::Kind::kString;
      value.text = std::move(*text);
      return value;
    }
    // Literals match by prefix alone, so "truex" is refused later, at the separator or trailing
    // check.
    if (literal("true") || literal("false")) {
      value.kind = ModelValue::Kind::kBoolean;
      return value;
    }
    if (literal("null")) return value;
    if (!read_number()) return std::nullopt;
    value.kind = ModelValue::Kind::kNumber;
    return value;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, whose value must be finite.
  bool read_number() {
    std::size_t start = at_;
    if (more() && peek() == '-') ++at_;
    if (!more() || !digit(peek())) return false;
    // A leading zero stands alone: in "01" the number ends after the 0, and the 1 is refused by
    // the caller.
    if (peek() == '0') {
      ++at_;
    } else {
      while (more() && digit(peek())) ++at_;
    }
    if (more() && peek() == '.') {
      ++at_;
      if (!more() || !digit(peek())) return false;
      while (more() && digit(peek())) ++at_;
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (more() && (peek() == '+' || peek() == '-')) ++at_;
      if (!more() || !digit(peek())) return false;
      while (more() && digit(peek())) ++at_;
    }
    std::string number(text_.substr(start, at_ - start));
    // Numbers that fit the grammar but overflow, such as 1e999, come out of strtod as infinity and
    // are refused.
    return std::isfinite(std::strtod(number.c_str(), nullptr));
  }

  std::optional<unsigned> hex4() {
    // Fewer than four characters left is refused before anything past the end is read.
    if (text_.size() - at_ < 4) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      value <<= 4;
      if (digit(c)) {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  // UTF-8 encoding of the code point; e.g. U+00E9 becomes C3 A9. read_string passes only values up
  // to 0x10FFFF with no surrogates.
  static void append_code_point(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // One raw UTF-8 scalar value: decoded, then refused when overlong, a surrogate or too big.
  bool copy_scalar(std::string& out) {
    auto lead = static_cast<unsigned char>(peek());
    // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx 3 and 11110xxx 4. A continuation
    // byte as lead, or F8 and up, is refused.
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead >= 0xF8 || text_.size() - at_ < static_cast<std::size_t>(length)) {
      return false;
    }
    // 0x7F >> length keeps the lead's payload bits: 5 for two bytes, 4 for three, 3 for four.
    std::uint32_t cp = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
      auto next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // kSmallest catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // The raw bytes are copied as they stand, since they were just shown to be well-formed.
    out.append(text_.substr(at_, length));
    at_ += length;
    return true;
  }

  std::optional<std::string> read_string() {
    if (!more() || peek() != '"') return std::nullopt;
    ++at_;
    std::string out;
    for (;;) {
      if (!more()) return std::nullopt;
      auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++at_;
        return out;
      }
      // Raw control characters must be escaped in JSON.
      if (c < 0x20) return std::nullopt;
      if (c >= 0x80) {
        if (!copy_scalar(out)) return std::nullopt;
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (!more()) return std::nullopt;
      char escape = text_[at_++];
      switch (escape) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<unsigned> unit = hex4();
          if (!unit) return std::nullopt;
          std::uint32_t cp = *unit;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!literal("\\u")) return std::nullopt;
            std::optional<unsigned> low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_code_point(out, cp);
          break;
        }
        default:
          // Any other escape, such as \x or \', is refused.
          return std::nullopt;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int deepest_ = 0;
};

inline std::optional<ModelDocument> read_json_model(std::string_view text) {
  return JsonModel(text).read();
}

// The text of the outermost object's member named key, when it occurs once and is a string.
inline std::optional<std::string> single_string_member(const ModelDocument& document,
                                                       std::string_view key) {
  // Every occurrence is checked: a duplicate makes seen 2, and a non-string occurrence refuses
  // even when another one is a string.
  if (document.kind != ModelValue::Kind::kObject) return std::nullopt;
  std::optional<std::string> text;
  int seen = 0;
  for (const auto& [name, value] : document.members) {
    if (name != key) continue;
    ++seen;
    if (value.kind != ModelValue::Kind::kString) return std::nullopt;
    text = value.text;
  }
  if (seen != 1) return std::nullopt;
  return text;
}

// The texts of an outermost array of exactly count strings.
inline std::optional<std::vector<std::string>> string_elements(const ModelDocument& document,
                                                               std::size_t count) {
  // Any other length is refused, so an array of four strings does not match a count of 3.
  if (document.kind != ModelValue::Kind::kArray || document.elements.size() != count) {
    return std::nullopt;
  }
  std::vector<std::string> texts;
  for (const ModelValue& element : document.elements) {
    if (element.kind != ModelValue::Kind::kString) return std::nullopt;
    texts.push_back(element.text);
  }
  return texts;
}

}  // namespace veldrin::fuzz
