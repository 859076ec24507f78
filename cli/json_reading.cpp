/*
 * Parses one line holding a flat JSON object into a map from key to JsonValue. A cursor-based
 * Reader walks the text, skipping whitespace before each token; ReadValue picks a value's kind
 * from its first character or word, and ParseFlatJsonObject loops over key/value pairs until the
 * closing brace and then requires the end of the text. Any malformed piece makes the whole result
 * nullopt, never a partial map. JsonText and JsonNumber then return a field only when it is
 * present with the kind asked for.
 */
#include "cli/json_reading.h"

#include <charconv>
#include <cstdint>

namespace gleam::cli {

namespace {

// A forward-only cursor over a string_view; the viewed text must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
      ++at_;
  }
  // Consumes `c` only when it is the next non-space character; on a mismatch only the skipped
  // whitespace is consumed.
  bool Take(char c) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }
  bool Peek(char c) {
    SkipSpace();
    return at_ < text_.size() && text_[at_] == c;
  }
  bool TakeWord(std::string_view word) {
    SkipSpace();
    // substr clamps at the end of the text, so a tail shorter than `word` simply compares unequal.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Reads a quoted string and decodes its escapes; a raw control character below 0x20, an unknown
  // escape or a missing closing quote gives nullopt.
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      char escape = text_[at_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<std::uint32_t> code = Hex4();
          if (!code) return std::nullopt;
          if (*code >= 0xD800 && *code < 0xDC00) {
            if (!TakeWord("\\u")) return std::nullopt;
            std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*code >= 0xDC00 && *code < 0xE000) {
            return std::nullopt;
          }
          AppendUtf8(out, *code);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // from_chars consumes the longest number it can read; nothing consumed or a value out of range
  // gives nullopt.
  std::optional<double> Number() {
    SkipSpace();
    double value = 0;
    auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
    if (error != std::errc() || end == text_.data() + at_) return std::nullopt;
    at_ = static_cast<std::size_t>(end - text_.data());
    return value;
  }

 private:
  std::optional<std::uint32_t> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    // Exactly four hex digits: the parse is limited to a four-character window and must use all of
    // it, so "12G4" fails.
    auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return value;
  }

  // Encodes one code point as UTF-8, e.g. 0xE9 becomes 0xC3 0xA9 (0xC0|3, 0x80|0x29).
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The kind is chosen by the first token: a quote for a string, '[' for an array, the words
// true/false/null, and anything else is tried as a number; "false" leaves truth at its default
// false.
std::optional<JsonValue> ReadValue(Reader& reader) {
  JsonValue value;
  if (reader.Peek('"')) {
    std::optional<std::string> text = reader.String();
    if (!text) return std::nullopt;
    value.kind = JsonValue::Kind::kString;
    value.text = std::move(*text);
  } else if (reader.Take('[')) {
    value.kind = JsonValue::Kind::kStrings;
    // "[]" is an empty array; items must be strings because String() demands a quote, so [1] or a
    // trailing comma fails.
    if (!reader.Take(']')) {
      do {
        std::optional<std::string> item = reader.String();
        if (!item) return std::nullopt;
        value.strings.push_back(std::move(*item));
      } while (reader.Take(','));
      if (!reader.Take(']')) return std::nullopt;
    }
  } else if (reader.TakeWord("true")) {
    value.kind = JsonValue::Kind::kBool;
    value.truth = true;
  } else if (reader.TakeWord("false")) {
    value.kind = JsonValue::Kind::kBool;
  } else if (reader.TakeWord("null")) {
    value.kind = JsonValue::Kind::kNull;
  } else {
    std::optional<double> number = reader.Number();
    if (!number) return std::nullopt;
    value.kind = JsonValue::Kind::kNumber;
    value.number = *number;
  }
  return value;
}

}  // namespace

std::optional<std::map<std::string, JsonValue>> ParseFlatJsonObject(std::string_view line) {
  Reader reader(line);
  std::map<std::string, JsonValue> object;
  if (!reader.Take('{')) return std::nullopt;
  if (!reader.Take('}')) {
    do {
      std::optional<std::string> key = reader.String();
      if (!key || !reader.Take(':')) return std::nullopt;
      std::optional<JsonValue> value = ReadValue(reader);
      if (!value) return std::nullopt;
      // A repeated key keeps its last value.
      object[*key] = std::move(*value);
    } while (reader.Take(','));
    if (!reader.Take('}')) return std::nullopt;
  }
  // Text after the closing brace, such as a second object on the same line, refuses the whole
  // line.
  if (!reader.AtEnd()) return std::nullopt;
  return object;
}

std::optional<std::string> JsonText(const std::map<std::string, JsonValue>& object, const std::string& key) {
  auto found = object.find(key);
  // An absent field and a field of another kind both give nullopt.
  if (found == object.end() || found->second.kind != JsonValue::Kind::kString) return std::nullopt;
  return found->second.text;
}

std::optional<double> JsonNumber(const std::map<std::string, JsonValue>& object, const std::string& key) {
  auto found = object.find(key);
  if (found == object.end() || found->second.kind != JsonValue::Kind::kNumber) return std::nullopt;
  return found->second.number;
}

}  // namespace gleam::cli
