#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/geometry.h"
#include "player/shape.h"

namespace gleam::player {

// A font of DefineFont, DefineFont2 or DefineFont3: glyph outlines in em units (a glyph is a
// shape whose first fill style is the text colour), their character codes and, when the
// font has a layout, advances and line metrics.
struct FontCharacter {
  std::string name;
  bool bold = false;
  bool italic = false;
  double em_size = 1024.0;  // 20480 for DefineFont3, whose outlines are in twentieths
  std::vector<Shape> glyphs;
  // Character code of each glyph (DefineFontInfo supplies them for DefineFont).
  std::vector<std::uint16_t> codes;
  bool has_layout = false;
  double ascent = 0.0, descent = 0.0, leading = 0.0;  // em units
  std::vector<double> advances;                       // em units, one per glyph
};

struct GlyphEntry {
  std::uint32_t index = 0;
  std::int32_t advance = 0;  // twips
};

// A run of glyphs of one font, size and colour, starting at (x, y) on the baseline.
struct TextRun {
  std::uint16_t font_id = 0;
  Rgba colour;
  double x = 0.0, y = 0.0;  // twips
  double height = 0.0;      // twips (the em square's size)
  std::vector<GlyphEntry> glyphs;
};

// DefineText and DefineText2.
struct TextCharacter {
  TwipsRect bounds;
  Matrix matrix;
  std::vector<TextRun> runs;
};

enum class TextAlign { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };

// Which edge of a field stays put when it grows or shrinks to fit its text.
enum class TextAutoSize { kNone, kLeft, kRight, kCenter };

// DefineEditText, shown as static text.
struct EditTextCharacter {
  TwipsRect bounds;
  bool word_wrap = false;
  bool multiline = false;
  bool password = false;
  bool html = false;
  bool use_outlines = false;  // draw with the embedded glyphs of font_id
  bool border = false;        // a black border on a white background
  TextAutoSize auto_size = TextAutoSize::kNone;
  bool read_only = false;  // dynamic text; otherwise the field takes input
  bool selectable = true;
  bool background = false;  // scripts may show the background without the border
  Rgba background_colour{255, 255, 255, 255};
  Rgba border_colour{0, 0, 0, 255};
  std::uint16_t max_length = 0;  // 0: unlimited
  std::uint16_t font_id = 0;     // 0: no font given
  std::string font_class;
  double height = 240.0;  // twips
  Rgba colour{0, 0, 0, 255};
  TextAlign align = TextAlign::kLeft;
  double left_margin = 0.0, right_margin = 0.0, indent = 0.0, leading = 0.0;  // twips
  std::string variable_name;
  std::string text;  // UTF-8; HTML markup when `html`
  // What scripts set beyond the tag: the format's font name (overriding font_id's), style and
  // spacing, HTML white space handling, and the first line shown (1-based) and the
  // horizontal scroll in twips.
  std::string font_name;
  bool bold = false, italic = false, underline = false;
  double letter_spacing = 0.0;  // twips
  bool condense_white = false;
  int scroll = 1;
  double hscroll = 0.0;
  // The selection, in characters of the plain text; equal ends are the caret.
  std::size_t selection_begin = 0, selection_end = 0;
};

inline constexpr std::size_t kMaxGlyphsPerFont = 65535;
inline constexpr std::size_t kMaxTextLength = 1 << 20;

// Reads the outline of one glyph (a SHAPE record without style arrays).
Shape ParseGlyph(const std::uint8_t* data, std::size_t size, std::size_t file_offset);

}  // namespace gleam::player
