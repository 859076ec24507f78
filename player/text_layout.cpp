#include "player/text_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "player/movie.h"

namespace gleam::player {
namespace {

// Stands in for installed fonts where none can be asked (no renderer): an em of ascent 0.9
// and descent 0.2, spaces a quarter em wide and other characters half an em.
class StandInFontMetrics final : public DeviceFontMetrics {
 public:
  double Ascent(const FontFace&, double size) override { return size * 0.9; }
  double Descent(const FontFace&, double size) override { return size * 0.2; }
  double Advance(const FontFace&, double size, char32_t code) override {
    return code == U' ' ? size * 0.25 : size * 0.5;
  }
};

DeviceFontMetrics* g_device_metrics = nullptr;

// Only space and tab mark break points and count as trailing space for alignment; other whitespace
// is laid out like any character.
bool IsBreakingSpace(char32_t c) {
  return c == U' ' || c == U'\t';
}

// Measures characters of one style, embedded or device.
struct StyleMetrics {
  FontFace face;
  double size = 0.0;
  const FontCharacter* font = nullptr;

  double Ascent() const {
    if (!font) return CurrentDeviceFontMetrics().Ascent(face, size);
    return font->has_layout ? font->ascent * size / font->em_size : size * 0.9;
  }
  double Descent() const {
    if (!font) return CurrentDeviceFontMetrics().Descent(face, size);
    return font->has_layout ? font->descent * size / font->em_size : size * 0.2;
  }
};

// Twips are Flash's layout unit: advances and line metrics are cut down to whole twips.
double Twips(double value) {
  // The small epsilon keeps a result such as 239.9999999 from a division from dropping to 239;
  // 120.5 becomes 120.
  return std::floor(value + 1e-9);
}

constexpr double kBulletIndent = 720.0;  // twips

struct ParagraphSettings {
  TextAlign align = TextAlign::kLeft;
  double left = 0.0, right = 0.0, indent = 0.0, leading = 0.0;
};

}  // namespace

// Gives the face cache in LayOutParagraphs its ordering: by name, then bold, then italic.
bool FontFace::operator<(const FontFace& other) const {
  return std::tie(name, bold, italic) < std::tie(other.name, other.bold, other.italic);
}

void SetDeviceFontMetrics(DeviceFontMetrics* metrics) {
  g_device_metrics = metrics;
}

DeviceFontMetrics& CurrentDeviceFontMetrics() {
  static StandInFontMetrics stand_in;
  return g_device_metrics ? *g_device_metrics : stand_in;
}

std::optional<std::uint32_t> FindGlyph(const FontCharacter& font, char32_t code) {
  // The first glyph of a code wins when a table names one twice.
  for (std::size_t i = 0; i < font.codes.size(); ++i)
    if (font.codes[i] == code) return static_cast<std::uint32_t>(i);
  return std::nullopt;
}

int TextLayout::BottomScroll(int scroll, double area_height) const {
  const int count = static_cast<int>(lines.size());
  if (count == 0) return 1;
  const int first = std::clamp(scroll, 1, count) - 1;
  const double top = lines[first].top;
  int last = first;
  for (int i = first; i < count; ++i) {
    if (i > first && lines[i].top + lines[i].height() - top > area_height) break;
    last = i;
  }
  return last + 1;
}

int TextLayout::MaxScroll(double area_height) const {
  const int count = static_cast<int>(lines.size());
  if (count == 0) return 1;
  // The smallest scroll that shows the last line whole.
  const double bottom = lines.back().top + lines.back().height();
  for (int i = 0; i < count; ++i)
    if (bottom - lines[i].top <= area_height) return i + 1;
  return count;
}

std::vector<TextParagraph> EditTextParagraphs(const EditTextCharacter& edit) {
  return edit.html ? ParseHtmlText(edit.text, edit.condense_white, edit.multiline)
                   : ParsePlainText(edit.text);
}

// Every font of the same name that has glyphs is a candidate, since a match of neither style still
// scores 0 over the initial -1. Ties go to the lowest character id, so the result does not depend
// on the order characters are visited.
const FontCharacter* FindEmbeddedFont(const Movie& movie, const FontFace& face) {
  const FontCharacter* best = nullptr;
  std::uint16_t best_id = 0;
  int best_score = -1;
  for (const auto& [id, character] : movie.characters()) {
    const auto* font = std::get_if<FontCharacter>(character.get());
    if (!font || font->glyphs.empty() || font->name != face.name) continue;
    const int score = (font->bold == face.bold) + (font->italic == face.italic);
    if (score > best_score || (score == best_score && id < best_id)) {
      best = font;
      best_id = id;
      best_score = score;
    }
  }
  return best;
}

// An explicit font name wins and keeps the field's own style. Otherwise the referenced font's name
// is used and its bold and italic are or-ed into the field's, then the font class is tried, and an
// empty name falls back to Times New Roman.
FontFace DefaultFace(const EditTextCharacter& edit, const Movie& movie) {
  FontFace face;
  face.bold = edit.bold;
  face.italic = edit.italic;
  if (!edit.font_name.empty()) {
    face.name = edit.font_name;
    return face;
  }
  const Character* character = edit.font_id ? movie.Find(edit.font_id) : nullptr;
  if (const auto* font = character ? std::get_if<FontCharacter>(character) : nullptr) {
    face.name = font->name;
    face.bold = face.bold || font->bold;
    face.italic = face.italic || font->italic;
  } else {
    face.name = edit.font_class;
  }
  if (face.name.empty()) face.name = "Times New Roman";
  return face;
}

double TextAreaHeight(const EditTextCharacter& edit) {
  // E.g. ymin 0 and ymax 400 give 400 less two gutters of 40, that is 320.
  return static_cast<double>(edit.bounds.ymax) - edit.bounds.ymin - 2 * kTextGutter;
}

// Auto-sizing always sets the height from the text; the width only when not wrapping, as text
// width plus both margins and both gutters. The returned shift is the full width change for right
// mode, half of it for center and zero otherwise; e.g. old width 1000, new 800 in right mode
// returns 200.
double FitToText(EditTextCharacter& edit, const TextLayout& layout) {
  double shift = 0.0;
  if (edit.auto_size != TextAutoSize::kNone) {
    TwipsRect& b = edit.bounds;
    b.ymax = b.ymin + static_cast<std::int32_t>(std::lround(layout.text_height + 2 * kTextGutter));
    if (!edit.word_wrap) {
      const double old_width = static_cast<double>(b.xmax) - b.xmin;
      const double width =
          std::round(layout.text_width + edit.left_margin + edit.right_margin + 2 * kTextGutter);
      if (edit.auto_size == TextAutoSize::kRight) shift = old_width - width;
      if (edit.auto_size == TextAutoSize::kCenter) shift = (old_width - width) / 2.0;
      b.xmax = b.xmin + static_cast<std::int32_t>(width);
    }
  }
  // Runs for every field after the bounds change, so the scroll limit uses the new height.
  edit.scroll = std::clamp(edit.scroll, 1, layout.MaxScroll(TextAreaHeight(edit)));
  return shift;
}

// Every optional member is set, so the result can serve as a complete base under span and
// paragraph values; the name and style come from DefaultFace, while kerning, links, block indent
// and bullet are fixed off or empty.
EditTextFormat FullFormatOf(const EditTextCharacter& edit, const Movie& movie) {
  EditTextFormat format;
  const FontFace face = DefaultFace(edit, movie);
  TextSpan& span = format.span;
  span.face = face.name;
  span.size = edit.height;
  span.colour = edit.colour;
  span.bold = face.bold;
  span.italic = face.italic;
  span.underline = edit.underline;
  span.kerning = false;
  span.letter_spacing = edit.letter_spacing;
  span.url = "";
  span.target = "";
  TextParagraph& paragraph = format.paragraph;
  paragraph.align = edit.align;
  paragraph.left_margin = edit.left_margin;
  paragraph.right_margin = edit.right_margin;
  paragraph.indent = edit.indent;
  paragraph.block_indent = 0.0;
  paragraph.leading = edit.leading;
  paragraph.bullet = false;
  return format;
}

TextLayout LayOutEditText(const EditTextCharacter& edit, const Movie& movie) {
  return LayOutParagraphs(EditTextParagraphs(edit), edit, movie);
}

TextLayout LayOutParagraphs(const std::vector<TextParagraph>& paragraphs, const EditTextCharacter& edit,
                            const Movie& movie) {
  const FontFace default_face = DefaultFace(edit, movie);
  // The field's own embedded font, when it names one and draws with outlines.
  const Character* own = edit.font_id ? movie.Find(edit.font_id) : nullptr;
  const auto* own_font = own ? std::get_if<FontCharacter>(own) : nullptr;
  // A field font without glyphs cannot draw, so it is treated as absent.
  if (own_font && own_font->glyphs.empty()) own_font = nullptr;
  std::map<FontFace, const FontCharacter*> embedded;
  // Returns null, meaning device metrics, for fields not drawing outlines. An exact match with the
  // field's own font wins; otherwise the cached FindEmbeddedFont result is used, falling back to
  // the own font when only its name matches. Null results are cached as well, so each face is
  // searched once per layout.
  const auto font_for = [&](const FontFace& face) -> const FontCharacter* {
    if (!edit.use_outlines) return nullptr;
    if (own_font && own_font->name == face.name && own_font->bold == face.bold &&
        own_font->italic == face.italic)
      return own_font;
    auto it = embedded.find(face);
    if (it == embedded.end()) {
      const FontCharacter* found = FindEmbeddedFont(movie, face);
      if (!found && own_font && own_font->name == face.name) found = own_font;
      it = embedded.emplace(face, found).first;
    }
    return it->second;
  };

  TextLayout layout;
  const double area_width = static_cast<double>(edit.bounds.xmax) - edit.bounds.xmin - 2 * kTextGutter;
  double top = 0.0;
  // The running position in the field's text across all paragraphs, paragraph breaks counted, from
  // which glyph and line indices come.
  std::size_t index = 0;
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    const TextParagraph& paragraph = paragraphs[p];
    ParagraphSettings settings;
    settings.align = paragraph.align.value_or(edit.align);
    settings.left = paragraph.left_margin.value_or(edit.left_margin) + paragraph.block_indent.value_or(0.0);
    // A bullet's text starts 36 pixels in.
    if (paragraph.bullet.value_or(false)) settings.left += kBulletIndent;
    settings.right = paragraph.right_margin.value_or(edit.right_margin);
    settings.indent = paragraph.indent.value_or(edit.indent);
    settings.leading = paragraph.leading.value_or(edit.leading);
    const double available = area_width - settings.left - settings.right;

    // The paragraph's characters with their styles and advances.
    std::vector<LaidGlyph> glyphs;
    // The style for a line without glyphs: the field's default, replaced by the last span's style
    // once there are spans.
    StyleMetrics last_style{default_face, edit.height, font_for(default_face)};
    std::vector<StyleMetrics> styles;
    for (const TextSpan& span : paragraph.spans) {
      FontFace face = default_face;
      if (span.face) face.name = *span.face;
      if (span.bold) face.bold = *span.bold;
      if (span.italic) face.italic = *span.italic;
      const StyleMetrics style{face, span.size.value_or(edit.height), font_for(face)};
      const double spacing = span.letter_spacing.value_or(edit.letter_spacing);
      for (char32_t c : span.text) {
        LaidGlyph g;
        // A password field measures and draws an asterisk for each character, while the index
        // still counts the real character.
        g.code = edit.password ? U'*' : c;
        g.index = index++;
        g.size = style.size;
        g.colour = span.colour.value_or(edit.colour);
        g.face = face;
        g.underline = span.underline.value_or(edit.underline);
        g.font = style.font;
        double advance = 0.0;
        // With an embedded font, a code it has no glyph for gets zero advance and no glyph.
        // Otherwise the layout advance is used when present, else the glyph bounds' right edge,
        // scaled from em units: advance 512 of an em 1024 at size 240 gives 120.
        if (style.font) {
          if (const auto glyph = FindGlyph(*style.font, g.code)) {
            g.glyph = *glyph;
            g.has_glyph = true;
            const FontCharacter& font = *style.font;
            const double em =
                g.glyph < font.advances.size() ? font.advances[g.glyph] : font.glyphs[g.glyph].bounds.xmax;
            advance = em * style.size / font.em_size;
          }
        } else {
          advance = CurrentDeviceFontMetrics().Advance(face, style.size, g.code);
        }
        // Letter spacing is added before rounding down, so its fraction can be lost.
        g.advance = Twips(advance + spacing);
        glyphs.push_back(std::move(g));
        styles.push_back(style);
      }
      last_style = style;
    }

    // Break into lines: [begin, end) ranges of `glyphs`.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t begin = 0;
    double x = settings.indent;
    std::size_t break_at = 0;  // just after the last space of the line, 0: none
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const LaidGlyph& g = glyphs[i];
      // A break needs wrapping on, a glyph already on the line, and a non-space glyph that would
      // overflow; spaces never cause a break and may hang past the edge. E.g. available 600,
      // advances 120, text "abc de": d reaches exactly 600 and fits, e would reach 720, so the
      // line ends after the space and "de" moves down.
      if (edit.word_wrap && i > begin && !IsBreakingSpace(g.code) && x + g.advance > available) {
        // With no space on the line the word is cut at this glyph; the carried glyphs are then
        // re-measured into x.
        std::size_t end = break_at > begin ? break_at : i;
        ranges.emplace_back(begin, end);
        begin = end;
        x = 0.0;
        for (std::size_t k = begin; k < i; ++k) x += glyphs[k].advance;
        break_at = 0;
      }
      x += g.advance;
      if (IsBreakingSpace(g.code)) break_at = i + 1;
    }
    // The remainder always forms a line, so an empty paragraph still yields one empty line.
    ranges.emplace_back(begin, glyphs.size());

    for (std::size_t r = 0; r < ranges.size(); ++r) {
      LaidLine line;
      line.align = settings.align;
      // An empty paragraph's line begins at the running index.
      line.first_index = glyphs.empty() ? index : glyphs[ranges[r].first].index;
      line.length = ranges[r].second - ranges[r].first;
      double pen = 0.0;
      bool any = false;
      for (std::size_t i = ranges[r].first; i < ranges[r].second; ++i) {
        LaidGlyph g = glyphs[i];
        g.x = pen;
        pen += g.advance;
        // A line is as tall as the largest ascent and descent among its glyphs' styles, each
        // rounded to twips.
        line.ascent = std::max(line.ascent, Twips(styles[i].Ascent()));
        line.descent = std::max(line.descent, Twips(styles[i].Descent()));
        any = true;
        line.glyphs.push_back(std::move(g));
      }
      if (!any) {
        line.ascent = Twips(last_style.Ascent());
        line.descent = Twips(last_style.Descent());
      }
      line.width = pen;
      line.leading = settings.leading;
      // Only a paragraph's first line takes the indent. E.g. room 301 when centred gives offset
      // 150; a negative offset is clamped to zero, so an overflowing line stays at the left
      // margin.
      const double start = r == 0 ? settings.indent : 0.0;
      double visible = 0.0;  // the width without trailing spaces, which alignment ignores
      for (const LaidGlyph& g : line.glyphs)
        if (!IsBreakingSpace(g.code)) visible = g.x + g.advance;
      const double room = available - start - visible;
      double offset = 0.0;
      if (settings.align == TextAlign::kRight) offset = room;
      if (settings.align == TextAlign::kCenter) offset = std::floor(room / 2.0);
      line.x = settings.left + start + std::max(0.0, offset);
      line.top = top;
      top += line.height() + line.leading;
      // Counts the first line's indent but not the margins, which FitToText adds.
      layout.text_width = std::max(layout.text_width, line.width + start);
      layout.lines.push_back(std::move(line));
    }
    // The break between paragraphs belongs to the last line of the earlier paragraph, so line
    // lengths sum to the layout's length; the final paragraph has none.
    if (p + 1 < paragraphs.size()) {
      ++index;  // the paragraph break
      layout.lines.back().length += 1;
    }
  }
  layout.length = index;
  if (!layout.lines.empty()) {
    const bool empty = layout.length == 0;
    const LaidLine& last = layout.lines.back();
    // The last line's leading counts only when it is the only line.
    layout.text_height = top - (layout.lines.size() > 1 ? last.leading : 0.0);
    // A field with no characters reports zero size, even though its empty paragraph produced a
    // line.
    if (empty) {
      layout.text_height = 0.0;
      layout.text_width = 0.0;
    }
  }
  return layout;
}

}  // namespace gleam::player
