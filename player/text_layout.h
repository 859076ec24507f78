#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/geometry.h"
#include "player/html_text.h"
#include "player/text.h"

namespace gleam::player {

class Movie;

// A font as text asks for it: a name (an embedded font's or an installed font's, or one of
// _sans, _serif, _typewriter) and a style.
struct FontFace {
  std::string name;
  bool bold = false;
  bool italic = false;
  bool operator<(const FontFace& other) const;
};

// Metrics of installed (device) fonts, in twips for a size in twips. The renderer supplies
// the installed fonts' numbers; without it a fixed stand-in answers, the same every run.
class DeviceFontMetrics {
 public:
  virtual ~DeviceFontMetrics() = default;
  virtual double Ascent(const FontFace& face, double size) = 0;
  virtual double Descent(const FontFace& face, double size) = 0;
  virtual double Advance(const FontFace& face, double size, char32_t code) = 0;
};

// The metrics every layout of device text uses from now on; null restores the stand-in.
void SetDeviceFontMetrics(DeviceFontMetrics* metrics);
DeviceFontMetrics& CurrentDeviceFontMetrics();

// An embedded font's glyph for a character code, when it has one.
std::optional<std::uint32_t> FindGlyph(const FontCharacter& font, char32_t code);

// One character placed on a line. Positions are twips from the line's left end.
struct LaidGlyph {
  char32_t code = 0;
  std::size_t index = 0;  // of the character in the field's text (paragraph breaks count one)
  double x = 0.0;
  double advance = 0.0;
  double size = 0.0;  // twips
  Rgba colour;
  FontFace face;
  bool underline = false;
  const FontCharacter* font = nullptr;  // the embedded font drawing it; null: a device font
  std::uint32_t glyph = 0;              // the embedded glyph
  bool has_glyph = false;
};

struct LaidLine {
  std::vector<LaidGlyph> glyphs;
  TextAlign align = TextAlign::kLeft;
  double x = 0.0;      // the line's left end, twips from the text area's left edge
  double top = 0.0;    // twips from the text area's top edge
  double width = 0.0;  // twips, trailing spaces included
  double ascent = 0.0, descent = 0.0, leading = 0.0;
  std::size_t first_index = 0;  // index of its first character in the field's text
  std::size_t length = 0;       // characters, the paragraph break that ends it included
  double height() const { return ascent + descent; }
};

// An edit text laid out as Flash lays it out: the text area is the bounds less a gutter of
// 2 pixels on each side, paragraphs break into lines at spaces (when wrapping) or at any
// character when a word is wider than the line, each line is as tall as its tallest font.
struct TextLayout {
  std::vector<LaidLine> lines;
  double text_width = 0.0;   // twips: the widest line, margins and indent included
  double text_height = 0.0;  // twips
  std::size_t length = 0;    // characters laid out

  // The number of lines that fit in `area_height` twips from line `scroll` (1-based) down
  // (at least one), and the largest useful scroll.
  int BottomScroll(int scroll, double area_height) const;
  int MaxScroll(double area_height) const;
};

// The gap between an edit text's bounds and its text, in twips (2 pixels).
inline constexpr double kTextGutter = 40.0;

// The paragraphs of an edit text's text as it stands (HTML or plain).
std::vector<TextParagraph> EditTextParagraphs(const EditTextCharacter& edit);

// Lays out `edit` with the fonts of `movie` (embedded ones when the field uses them) and the
// device font metrics in force.
TextLayout LayOutEditText(const EditTextCharacter& edit, const Movie& movie);
TextLayout LayOutParagraphs(const std::vector<TextParagraph>& paragraphs, const EditTextCharacter& edit,
                            const Movie& movie);

// Grows or shrinks an auto-sized field to `layout`, keeping the edge its mode names in place
// (a wrapping field keeps its width), and keeps its scroll within the text. Returns how far
// the field's left edge must move, in twips of the field's space.
double FitToText(EditTextCharacter& edit, const TextLayout& layout);

// The height of an edit text's text area, in twips.
double TextAreaHeight(const EditTextCharacter& edit);

// An edit text's own format with every value set: the face it names, its size, colour and
// style, and its paragraph settings.
struct EditTextFormat {
  TextSpan span;
  TextParagraph paragraph;
};
EditTextFormat FullFormatOf(const EditTextCharacter& edit, const Movie& movie);

// The face an edit text's own format names (before any span overrides it).
FontFace DefaultFace(const EditTextCharacter& edit, const Movie& movie);

// An embedded font of `movie` named `face` (the style matching when one does), or null.
const FontCharacter* FindEmbeddedFont(const Movie& movie, const FontFace& face);

}  // namespace gleam::player
