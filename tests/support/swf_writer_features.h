#pragma once

// Test movie pieces for text, morph shapes, buttons, frame actions and PlaceObject3 effects:
// tag bodies to hand to TimelineWriter::RawTag / SwfWriter::RawTag with the tag code.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/swf_writer.h"

namespace gleam::test_support {

struct SwfPoint {
  std::int32_t x = 0, y = 0;
};

// A glyph as one closed polygon in em units (1024 per em; DefineFont3 scales by 20 itself).
struct SwfGlyph {
  std::uint16_t code = 0;
  std::vector<SwfPoint> outline;
  std::int16_t advance = 1024;
};

// DefineFont3 (tag 75) with a layout (ascent, descent in em units).
Bytes EncodeDefineFont3(std::uint16_t id, const std::string& name, const std::vector<SwfGlyph>& glyphs,
                        std::uint16_t ascent = 800, std::uint16_t descent = 224);

struct SwfTextRun {
  std::uint16_t font_id = 0;
  std::uint16_t height = 400;  // twips
  SwfRgba colour;
  std::int16_t x = 0, y = 0;   // baseline start, twips
  std::vector<std::pair<std::uint32_t, std::int32_t>> glyphs;  // glyph index, advance (twips)
};

// DefineText (tag 11) or DefineText2 (tag 33, colours with alpha).
Bytes EncodeDefineText(std::uint16_t id, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax,
                       const SwfMatrix& matrix, const std::vector<SwfTextRun>& runs, bool with_alpha);

struct SwfEditText {
  std::int32_t xmin = 0, xmax = 2000, ymin = 0, ymax = 600;
  std::uint16_t font_id = 0;  // 0: no font
  std::string font_class;     // a device font name without font_id
  std::uint16_t height = 400;
  SwfRgba colour;
  bool use_outlines = false, border = false, html = false, word_wrap = false, multiline = false;
  int align = 0;
  std::uint16_t left_margin = 0, right_margin = 0;
  std::int16_t leading = 0;
  std::string text;
};

// DefineEditText (tag 37).
Bytes EncodeDefineEditText(std::uint16_t id, const SwfEditText& edit);

// Action records for DoAction (tag 12); EncodeDoAction adds the end record.
Bytes ActionStop();
Bytes ActionPlay();
Bytes ActionGotoFrame(std::uint16_t frame);  // 0-based
Bytes ActionGoToLabel(const std::string& label);
Bytes ActionPushGotoFrame2(const std::string& frame_or_label, bool play);
Bytes EncodeDoAction(const std::vector<Bytes>& actions);

// Filter records for EncodePlaceObject3Effects.
Bytes EncodeBlurFilter(double blur_x, double blur_y, int passes);
Bytes EncodeDropShadowFilter(SwfRgba colour, double blur_x, double blur_y, double angle_radians, double distance,
                             double strength, int passes, bool inner = false, bool knockout = false,
                             bool composite_source = true);
Bytes EncodeGlowFilter(SwfRgba colour, double blur_x, double blur_y, double strength, int passes);
Bytes EncodeColorMatrixFilter(const std::vector<float>& matrix20);

// PlaceObject3 (tag 70) with a blend mode (0: none given) and filters.
Bytes EncodePlaceObject3Effects(const SwfPlace& place, std::uint8_t blend_mode, const std::vector<Bytes>& filters);

struct SwfButtonRecord {
  std::uint8_t states = 0x01;  // bit 0 up, 1 over, 2 down, 3 hit test
  std::uint16_t character = 0;
  std::uint16_t depth = 1;
  SwfMatrix matrix;
  std::optional<SwfColorTransform> cxform;  // DefineButton2 only
};

// DefineButton (tag 7) and DefineButton2 (tag 34), without actions.
Bytes EncodeDefineButton(std::uint16_t id, const std::vector<SwfButtonRecord>& records);
Bytes EncodeDefineButton2(std::uint16_t id, const std::vector<SwfButtonRecord>& records);
// DefineButtonCxform (tag 23).
Bytes EncodeDefineButtonCxform(std::uint16_t button_id, const SwfColorTransform& cxform);

// DefineMorphShape (tag 46): a solid rectangle morphing from `start` to `end` (twips
// left, top, right, bottom) and from one colour to another.
Bytes EncodeDefineMorphRect(std::uint16_t id, const std::vector<std::int32_t>& start, SwfRgba start_colour,
                            const std::vector<std::int32_t>& end, SwfRgba end_colour);

}  // namespace gleam::test_support
