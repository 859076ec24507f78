/*
 * Converts between field text and paragraphs of styled spans. DecodeUtf8 turns bytes into code
 * points. ParsePlainText splits those into unstyled paragraphs, while ParseHtmlText splits them
 * into tags, entities and text and feeds them to HtmlBuilder. HtmlBuilder keeps a stack of span
 * styles, a stack of paragraph formats and the current alignment, and appends spans to the last
 * paragraph. WriteHtmlText goes the other way: it fills unset values from defaults and writes each
 * paragraph as an optional TEXTFORMAT, a P or LI, and nested FONT tags around B, I, U and link
 * tags.
 */
#include "player/html_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gleam::player {
namespace {

// Lowers each byte through unsigned char, so bytes above 0x7F never reach tolower as negative
// values.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The value of attribute `name` in the inside of a tag, quoted or not.
std::optional<std::string> Attribute(const std::string& tag, const std::string& name) {
  // Matching is done on a lowered copy, but the value is cut from the original tag, so its case is
  // kept. Positions line up because lowering changes bytes one for one.
  const std::string lower = Lower(tag);
  std::size_t pos = 0;
  while ((pos = lower.find(name, pos)) != std::string::npos) {
    // The name must begin the tag or follow white space, so searching for "align" skips a
    // "valign=".
    const bool starts_word = pos == 0 || std::isspace(static_cast<unsigned char>(lower[pos - 1]));
    std::size_t p = pos + name.size();
    while (p < lower.size() && std::isspace(static_cast<unsigned char>(lower[p]))) ++p;
    // A match that is not a whole attribute name followed by '=' is skipped, and the search goes
    // on after it.
    if (!starts_word || p >= lower.size() || lower[p] != '=') {
      pos += name.size();
      continue;
    }
    ++p;
    while (p < lower.size() && std::isspace(static_cast<unsigned char>(lower[p]))) ++p;
    // A quoted value runs to the matching quote; if there is no closing quote, it runs to the end
    // of the tag.
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const char quote = tag[p];
      const std::size_t end = tag.find(quote, p + 1);
      return tag.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
    }
    // An unquoted value runs to the next white space.
    std::size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end]))) ++end;
    return tag.substr(p, end - p);
  }
  return std::nullopt;
}

std::optional<Rgba> ParseColour(const std::string& value) {
  // Only the "#RRGGBB" form is accepted. For example, "#00FF00" gives v = 0x00FF00, so green is
  // 255 and red and blue are 0.
  if (value.size() != 7 || value[0] != '#') return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(value.c_str() + 1, &end, 16);
  if (!end || *end != '\0') return std::nullopt;
  return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
              static_cast<std::uint8_t>(v), 255};
}

// Returns the code point of a named or numeric entity, or 0 when the entity is not known; callers
// treat 0 as literal text.
char32_t DecodeEntity(const std::string& name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name == "nbsp") return 0xA0;
  // Both "#65" and "#x41" forms are read. A result of 0, such as from digits strtoul cannot read,
  // or anything past 0x10FFFF is rejected.
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const unsigned long v = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
    if (v > 0 && v < 0x110000) return static_cast<char32_t>(v);
  }
  return 0;
}

// Accepts a numeric prefix, so "12px" reads as 12. It fails only when nothing is read or the
// result is not finite.
std::optional<double> Number(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  char* end = nullptr;
  const double n = std::strtod(value->c_str(), &end);
  if (end == value->c_str() || !std::isfinite(n)) return std::nullopt;
  return n;
}

std::optional<TextAlign> ParseAlign(const std::string& value) {
  const std::string v = Lower(value);
  if (v == "left") return TextAlign::kLeft;
  if (v == "right") return TextAlign::kRight;
  if (v == "center") return TextAlign::kCenter;
  if (v == "justify") return TextAlign::kJustify;
  return std::nullopt;
}

bool IsHtmlSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
}

// Builds paragraphs from the stream of tags and text. paragraphs_, styles_ and formats_ each start
// with one entry that is never removed, so back() on any of them is always valid.
class HtmlBuilder {
 public:
  explicit HtmlBuilder(bool condense_white) : condense_white_(condense_white) {}

  // A line end starts a new paragraph. Any other character is appended to the last span if that
  // span has the current style; otherwise it opens a new span that copies the style with empty
  // text.
  void Text(char32_t c) {
    if (c == U'\r' || c == U'\n') {
      Break();
      return;
    }
    TextParagraph& p = paragraphs_.back();
    const TextSpan& style = styles_.back();
    if (p.spans.empty() || !p.spans.back().SameStyle(style)) {
      p.spans.push_back(style);
      p.spans.back().text.clear();
    }
    p.spans.back().text.push_back(c);
  }
  // Text between tags: with condensed white space, runs of spaces and line ends are one space.
  void Characters(const std::u32string& text) {
    // last_was_space_ carries over between calls, so a white-space run split by a tag still
    // collapses to one space.
    for (char32_t c : text) {
      if (condense_white_ && IsHtmlSpace(c)) {
        if (!last_was_space_) Text(U' ');
        last_was_space_ = true;
        continue;
      }
      last_was_space_ = false;
      Text(c);
    }
  }
  void Break() {
    TextParagraph next;
    // The new paragraph takes the current alignment and the innermost TEXTFORMAT values.
    ApplyParagraphStyle(next);
    paragraphs_.push_back(std::move(next));
    // When white space is condensed, spaces at the start of the new paragraph are dropped.
    last_was_space_ = condense_white_;
  }
  void Tag(const std::string& inside) {
    const bool closing = !inside.empty() && inside[0] == '/';
    std::string name = Lower(inside.substr(closing ? 1 : 0));
    // The name is cut at white space or '/', so "br/" and "BR clear=all" both read as "br".
    name = name.substr(0, name.find_first_of(" \t\r\n/"));
    if (name == "br" || name == "sbr") {
      Break();
    } else if (name == "p" || name == "li") {
      // A closing P or LI ends the paragraph and clears the alignment for the text that follows.
      if (closing) {
        Break();
        align_.reset();
        paragraphs_.back().align.reset();
        if (name == "li") paragraphs_.back().bullet.reset();
      } else {
        if (const auto a = Attribute(inside, "align")) align_ = ParseAlign(*a);
        // An opening tag on a paragraph that already has text starts a new paragraph; an empty
        // paragraph is reused, so a leading <p> adds no blank paragraph.
        if (!paragraphs_.back().spans.empty()) Break();
        paragraphs_.back().align = align_;
        if (name == "li") paragraphs_.back().bullet = true;
      }
    } else if (name == "font" || name == "a" || name == "b" || name == "i" || name == "u" || name == "span") {
      if (closing) {
        // Every closing style tag pops one level, whichever tag it names, so a </b> after <font>
        // removes the font level.
        PopStyle();
        return;
      }
      // The new level starts from the current style, so nested tags inherit outer values.
      TextSpan style = styles_.back();
      if (name == "b") style.bold = true;
      if (name == "i") style.italic = true;
      if (name == "u") style.underline = true;
      if (name == "a") {
        if (const auto href = Attribute(inside, "href")) style.url = *href;
        if (const auto target = Attribute(inside, "target")) style.target = *target;
      }
      if (name == "font") {
        if (const auto c = Attribute(inside, "color")) {
          if (auto colour = ParseColour(*c)) style.colour = colour;
        }
        // Size is in points and stored in twips. A signed value is relative to the current size,
        // which defaults to 240 twips (12 points): "+2" gives 14 points, or 280 twips. Results
        // outside 0..10000 points are ignored.
        if (const auto s = Attribute(inside, "size")) {
          std::string text = *s;
          const bool relative = !text.empty() && (text[0] == '+' || text[0] == '-');
          const double points = std::strtod(text.c_str(), nullptr);
          const double base = style.size.value_or(240.0) / 20.0;
          const double size = relative ? base + points : points;
          if (std::isfinite(size) && size >= 0 && size < 10000) style.size = size * 20.0;
        }
        if (const auto face = Attribute(inside, "face")) style.face = *face;
        if (const auto spacing = Number(Attribute(inside, "letterspacing")))
          style.letter_spacing = *spacing * 20.0;
        if (const auto kerning = Number(Attribute(inside, "kerning"))) style.kerning = *kerning != 0.0;
      }
      styles_.push_back(style);
      // The stack is capped at 256 levels by dropping the oldest level above the base one.
      if (styles_.size() > 256) styles_.erase(styles_.begin() + 1);
    } else if (name == "textformat") {
      if (closing) {
        // A closing TEXTFORMAT never pops the base format.
        if (formats_.size() > 1) formats_.pop_back();
        return;
      }
      ParagraphFormat format = formats_.back();
      // Only attributes that are present and numeric override the inherited value; they are given
      // in pixels and stored ×20 as twips.
      const auto twips = [&](const char* attribute, std::optional<double>& out) {
        if (const auto n = Number(Attribute(inside, attribute))) out = *n * 20.0;
      };
      twips("leftmargin", format.left_margin);
      twips("rightmargin", format.right_margin);
      twips("indent", format.indent);
      twips("blockindent", format.block_indent);
      twips("leading", format.leading);
      if (formats_.size() < 256) formats_.push_back(format);
      // The new format applies to the current paragraph only if it has no text yet.
      if (paragraphs_.back().spans.empty()) ApplyParagraphStyle(paragraphs_.back());
    }
  }
  std::vector<TextParagraph> Finish(bool multiline) {
    // A closing </p> leaves an empty paragraph behind, which only a multiline field keeps.
    if (!multiline && paragraphs_.size() > 1 && paragraphs_.back().spans.empty()) paragraphs_.pop_back();
    return std::move(paragraphs_);
  }

 private:
  // Values in twips; an unset value means inherit or default.
  struct ParagraphFormat {
    std::optional<double> left_margin, right_margin, indent, block_indent, leading;
  };
  void PopStyle() {
    if (styles_.size() > 1) styles_.pop_back();
  }
  void ApplyParagraphStyle(TextParagraph& p) const {
    p.align = align_;
    const ParagraphFormat& f = formats_.back();
    p.left_margin = f.left_margin;
    p.right_margin = f.right_margin;
    p.indent = f.indent;
    p.block_indent = f.block_indent;
    p.leading = f.leading;
  }

  bool condense_white_ = false;
  // True right after a space has been written while condensing; Break also sets it.
  bool last_was_space_ = false;
  std::vector<TextParagraph> paragraphs_{TextParagraph{}};
  std::vector<TextSpan> styles_{TextSpan{}};
  std::vector<ParagraphFormat> formats_{ParagraphFormat{}};
  // The alignment from the last opening P or LI, applied to paragraphs opened after it.
  std::optional<TextAlign> align_;
};

}  // namespace

// A lenient UTF-8 decoder. A lead byte and its continuation bytes form one code point, for example
// C3 A9 gives 0xE9. A broken sequence, a stray continuation byte, or a byte from 0xF8 upward is
// passed through as that single byte's value.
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
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        valid = false;
      else
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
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

// Each CR, LF or CRLF pair starts a new paragraph. Each non-empty line becomes one unstyled span,
// and an empty line gives a paragraph with no spans.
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

// Compares every style field but not the text.
bool TextSpan::SameStyle(const TextSpan& other) const {
  return colour == other.colour && size == other.size && face == other.face && bold == other.bold &&
         italic == other.italic && underline == other.underline && kerning == other.kerning &&
         letter_spacing == other.letter_spacing && url == other.url && target == other.target;
}

// Text gathers in pending and is flushed before each tag or entity, so white-space condensing sees
// whole runs between them.
std::vector<TextParagraph> ParseHtmlText(const std::string& html, bool condense_white, bool multiline) {
  HtmlBuilder builder(condense_white);
  std::u32string pending;
  const auto flush = [&] {
    builder.Characters(pending);
    pending.clear();
  };
  const std::u32string chars = DecodeUtf8(html);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'<') {
      const std::size_t end = chars.find(U'>', i);
      // A '<' with no closing '>' ends the parse, and the rest of the input is dropped.
      if (end == std::u32string::npos) break;
      std::string inside;
      for (std::size_t k = i + 1; k < end; ++k)
        inside.push_back(chars[k] < 0x80 ? static_cast<char>(chars[k]) : '?');
      flush();
      builder.Tag(inside);
      i = end;
    } else if (c == U'&') {
      const std::size_t end = chars.find(U';', i);
      // An entity is read only if its ';' lies within 10 characters of the '&'; otherwise, or if
      // it is unknown, the '&' stays as text.
      if (end != std::u32string::npos && end - i <= 10) {
        std::string name;
        for (std::size_t k = i + 1; k < end; ++k)
          name.push_back(chars[k] < 0x80 ? static_cast<char>(chars[k]) : '?');
        if (const char32_t decoded = DecodeEntity(name)) {
          flush();
          // A decoded entity goes straight to Text and skips white-space condensing, so a decoded
          // space is kept.
          builder.Text(decoded);
          i = end;
          continue;
        }
      }
      pending.push_back(c);
    } else {
      pending.push_back(c);
    }
  }
  flush();
  return builder.Finish(multiline);
}

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its size.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// Escapes the five markup characters; everything else is written as UTF-8.
std::string EscapedText(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    switch (c) {
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'"': out += "&quot;"; break;
      case U'\'': out += "&apos;"; break;
      default: out += Utf8(c);
    }
  }
  return out;
}

// Wraps the text in double quotes, escaping only the double quote and the ampersand.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"')
      out += "&quot;";
    else if (c == '&')
      out += "&amp;";
    else
      out.push_back(c);
  }
  return out + "\"";
}

// Numbers as Flash prints them: whole numbers without a fraction.
std::string Number(double value) {
  char buffer[32];
  // Whole values below 1e15 print with no fraction, so 12.0 gives "12". Others use %g with six
  // significant digits, so 12.5 gives "12.5".
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  else
    std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string ColourText(const Rgba& c) {
  // Eight bytes hold "#RRGGBB" and its terminator; alpha is not written.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", c.r, c.g, c.b);
  return buffer;
}

// A span with every value set from the defaults.
TextSpan Resolved(const TextSpan& span, const TextSpan& defaults) {
  // Only unset fields take the default; the text is kept.
  TextSpan r = span;
  if (!r.colour) r.colour = defaults.colour;
  if (!r.size) r.size = defaults.size;
  if (!r.face) r.face = defaults.face;
  if (!r.bold) r.bold = defaults.bold;
  if (!r.italic) r.italic = defaults.italic;
  if (!r.underline) r.underline = defaults.underline;
  if (!r.kerning) r.kerning = defaults.kerning;
  if (!r.letter_spacing) r.letter_spacing = defaults.letter_spacing;
  if (!r.url) r.url = defaults.url;
  if (!r.target) r.target = defaults.target;
  return r;
}

// FONT attributes of `span` that differ from `outer` (all of them without an outer).
std::string FontAttributes(const TextSpan& span, const TextSpan* outer) {
  std::string out;
  // Missing values are written as an empty face, size 0, black and 0 spacing.
  if (!outer || span.face != outer->face) out += " FACE=" + Quoted(span.face.value_or(""));
  if (!outer || span.size != outer->size) out += " SIZE=\"" + Number(span.size.value_or(0) / 20.0) + "\"";
  if (!outer || span.colour != outer->colour)
    out += " COLOR=\"" + ColourText(span.colour.value_or(Rgba{})) + "\"";
  if (!outer || span.letter_spacing != outer->letter_spacing)
    out += " LETTERSPACING=\"" + Number(span.letter_spacing.value_or(0) / 20.0) + "\"";
  if (!outer || span.kerning != outer->kerning)
    out += std::string(" KERNING=\"") + (span.kerning.value_or(false) ? "1" : "0") + "\"";
  return out;
}

// TextAlign::kLeft, and any value not listed, are written as LEFT.
std::string AlignText(TextAlign align) {
  switch (align) {
    case TextAlign::kRight: return "RIGHT";
    case TextAlign::kCenter: return "CENTER";
    case TextAlign::kJustify: return "JUSTIFY";
    default: return "LEFT";
  }
}

// Counts code points over all spans.
std::size_t PlainLength(const TextParagraph& paragraph) {
  std::size_t length = 0;
  for (const TextSpan& span : paragraph.spans) length += span.text.size();
  return length;
}

}  // namespace

std::string WriteHtmlText(const std::vector<TextParagraph>& paragraphs, const TextSpan& span_defaults,
                          const TextParagraph& paragraph_defaults) {
  std::string out;
  // An empty last paragraph (the text ends with a break) writes nothing.
  std::size_t count = paragraphs.size();
  // For example, "a" followed by a line break parses into two paragraphs, but only the first is
  // written.
  if (count > 1 && PlainLength(paragraphs.back()) == 0) --count;
  for (std::size_t i = 0; i < count; ++i) {
    const TextParagraph& paragraph = paragraphs[i];
    std::string format;
    // Takes the paragraph's value, or else the default, converts it from twips to pixels, and
    // omits it when zero: a left margin of 200 twips writes LEFTMARGIN="10".
    const auto setting = [&](const char* name, const std::optional<double>& value,
                             const std::optional<double>& fallback) {
      const double v = value.value_or(fallback.value_or(0.0)) / 20.0;
      if (v != 0.0) format += std::string(" ") + name + "=\"" + Number(v) + "\"";
    };
    setting("LEFTMARGIN", paragraph.left_margin, paragraph_defaults.left_margin);
    setting("RIGHTMARGIN", paragraph.right_margin, paragraph_defaults.right_margin);
    setting("INDENT", paragraph.indent, paragraph_defaults.indent);
    setting("BLOCKINDENT", paragraph.block_indent, paragraph_defaults.block_indent);
    setting("LEADING", paragraph.leading, paragraph_defaults.leading);
    if (!format.empty()) out += "<TEXTFORMAT" + format + ">";
    const bool bullet = paragraph.bullet.value_or(paragraph_defaults.bullet.value_or(false));
    if (bullet)
      out += "<LI>";
    else
      out += "<P ALIGN=\"" +
             AlignText(paragraph.align.value_or(paragraph_defaults.align.value_or(TextAlign::kLeft))) + "\">";
    // The outer FONT carries every attribute of the first span; an empty paragraph uses the
    // defaults alone.
    const TextSpan first =
        Resolved(paragraph.spans.empty() ? TextSpan{} : paragraph.spans.front(), span_defaults);
    out += "<FONT" + FontAttributes(first, nullptr) + ">";
    // Font changes nest: a span whose font matches an open level closes the levels inside it,
    // any other opens a level inside the innermost with what differs from it.
    std::vector<TextSpan> levels{first};
    for (const TextSpan& raw : paragraph.spans) {
      const TextSpan span = Resolved(raw, span_defaults);
      std::size_t match = levels.size();
      while (match > 0 && !FontAttributes(span, &levels[match - 1]).empty()) --match;
      if (match > 0) {
        for (; levels.size() > match; levels.pop_back()) out += "</FONT>";
      } else {
        out += "<FONT" + FontAttributes(span, &levels.back()) + ">";
        levels.push_back(span);
      }
      std::string open, close;
      // A link is written only for a non-empty URL.
      if (!span.url.value_or("").empty()) {
        open += "<A HREF=" + Quoted(*span.url) + " TARGET=" + Quoted(span.target.value_or("")) + ">";
        // Closing tags are prepended, so they close in reverse order and the tags nest properly.
        close = "</A>" + close;
      }
      if (span.bold.value_or(false)) {
        open += "<B>";
        close = "</B>" + close;
      }
      if (span.italic.value_or(false)) {
        open += "<I>";
        close = "</I>" + close;
      }
      if (span.underline.value_or(false)) {
        open += "<U>";
        close = "</U>" + close;
      }
      out += open + EscapedText(span.text) + close;
    }
    // Closes every level opened inside the outer FONT, then the outer one itself.
    for (; levels.size() > 1; levels.pop_back()) out += "</FONT>";
    out += "</FONT>";
    out += bullet ? "</LI>" : "</P>";
    if (!format.empty()) out += "</TEXTFORMAT>";
  }
  return out;
}

}  // namespace gleam::player
