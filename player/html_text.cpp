#include "player/html_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace gleam::player {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The value of attribute `name` in the inside of a tag, quoted or not.
std::optional<std::string> Attribute(const std::string& tag, const std::string& name) {
  const std::string lower = Lower(tag);
  std::size_t pos = 0;
  while ((pos = lower.find(name, pos)) != std::string::npos) {
    const bool starts_word = pos == 0 || std::isspace(static_cast<unsigned char>(lower[pos - 1]));
    std::size_t p = pos + name.size();
    while (p < lower.size() && std::isspace(static_cast<unsigned char>(lower[p]))) ++p;
    if (!starts_word || p >= lower.size() || lower[p] != '=') {
      pos += name.size();
      continue;
    }
    ++p;
    while (p < lower.size() && std::isspace(static_cast<unsigned char>(lower[p]))) ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const char quote = tag[p];
      const std::size_t end = tag.find(quote, p + 1);
      return tag.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
    }
    std::size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end]))) ++end;
    return tag.substr(p, end - p);
  }
  return std::nullopt;
}

std::optional<Rgba> ParseColour(const std::string& value) {
  if (value.size() != 7 || value[0] != '#') return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(value.c_str() + 1, &end, 16);
  if (!end || *end != '\0') return std::nullopt;
  return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), 255};
}

char32_t DecodeEntity(const std::string& name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name == "nbsp") return 0xA0;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const unsigned long v = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
    if (v > 0 && v < 0x110000) return static_cast<char32_t>(v);
  }
  return 0;
}

struct Style {
  std::optional<Rgba> colour;
  std::optional<double> size;
};

class HtmlBuilder {
 public:
  void Text(char32_t c) {
    if (c == U'\r' || c == U'\n') {
      Break();
      return;
    }
    TextParagraph& p = paragraphs_.back();
    const Style& style = styles_.back();
    if (p.spans.empty() || p.spans.back().colour != style.colour || p.spans.back().size != style.size)
      p.spans.push_back({{}, style.colour, style.size});
    p.spans.back().text.push_back(c);
  }
  void Break() {
    paragraphs_.push_back({});
    paragraphs_.back().align = align_;
  }
  void Tag(const std::string& inside) {
    const bool closing = !inside.empty() && inside[0] == '/';
    std::string name = Lower(inside.substr(closing ? 1 : 0));
    name = name.substr(0, name.find_first_of(" \t\r\n/"));
    if (name == "br") {
      Break();
    } else if (name == "p" || name == "li") {
      if (closing) {
        Break();
        align_.reset();
        paragraphs_.back().align.reset();
      } else {
        if (const auto a = Attribute(inside, "align")) {
          const std::string v = Lower(*a);
          align_ = v == "right" ? TextAlign::kRight : v == "center" ? TextAlign::kCenter
                   : v == "justify" ? TextAlign::kJustify : TextAlign::kLeft;
        }
        if (!paragraphs_.back().spans.empty()) Break();
        paragraphs_.back().align = align_;
      }
    } else if (name == "font") {
      if (closing) {
        if (styles_.size() > 1) styles_.pop_back();
      } else {
        Style style = styles_.back();
        if (const auto c = Attribute(inside, "color")) {
          if (auto colour = ParseColour(*c)) style.colour = colour;
        }
        if (const auto s = Attribute(inside, "size")) {
          const double points = std::strtod(s->c_str(), nullptr);
          if (points > 0 && points < 1000) style.size = points * 20.0;
        }
        if (styles_.size() < 64) styles_.push_back(style);
      }
    }
  }
  std::vector<TextParagraph> Finish() {
    // A closing </p> leaves an empty paragraph behind that shows nothing.
    if (paragraphs_.size() > 1 && paragraphs_.back().spans.empty()) paragraphs_.pop_back();
    return std::move(paragraphs_);
  }

 private:
  std::vector<TextParagraph> paragraphs_{TextParagraph{}};
  std::vector<Style> styles_{Style{}};
  std::optional<TextAlign> align_;
};

}  // namespace

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b >= 0xF8) extra = 0;
    char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    bool valid = extra > 0;
    for (int k = 1; valid && k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) valid = false;
      else c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (extra > 0 && valid) {
      out.push_back(c);
      i += static_cast<std::size_t>(extra) + 1;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

std::vector<TextParagraph> ParsePlainText(const std::string& text) {
  std::vector<TextParagraph> paragraphs(1);
  const std::u32string chars = DecodeUtf8(text);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') ++i;
      paragraphs.emplace_back();
      continue;
    }
    if (paragraphs.back().spans.empty()) paragraphs.back().spans.emplace_back();
    paragraphs.back().spans.back().text.push_back(c);
  }
  return paragraphs;
}

std::vector<TextParagraph> ParseHtmlText(const std::string& html) {
  HtmlBuilder builder;
  const std::u32string chars = DecodeUtf8(html);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'<') {
      const std::size_t end = chars.find(U'>', i);
      if (end == std::u32string::npos) break;
      std::string inside;
      for (std::size_t k = i + 1; k < end; ++k) inside.push_back(chars[k] < 0x80 ? static_cast<char>(chars[k]) : '?');
      builder.Tag(inside);
      i = end;
    } else if (c == U'&') {
      const std::size_t end = chars.find(U';', i);
      if (end != std::u32string::npos && end - i <= 10) {
        std::string name;
        for (std::size_t k = i + 1; k < end; ++k) name.push_back(chars[k] < 0x80 ? static_cast<char>(chars[k]) : '?');
        if (const char32_t decoded = DecodeEntity(name)) {
          builder.Text(decoded);
          i = end;
          continue;
        }
      }
      builder.Text(c);
    } else {
      builder.Text(c);
    }
  }
  return builder.Finish();
}

}  // namespace gleam::player
