/*
 * Builds the bodies of text, font, action, filter, PlaceObject3, button and morph-shape tags; the
 * caller adds the tag header. EncodePolygons supplies the edge records for DefineFont3 glyphs and
 * for both outlines of the morph rectangle. PutCxformWithAlpha is shared by DefineButton2 records
 * and PlaceObject3. Action frames single action records that EncodeDoAction joins and terminates,
 * and the filter encoders return records meant for the list in EncodePlaceObject3Effects. No input
 * is range-checked, so out-of-range values are written as given.
 */
#include "tests/support/swf_writer_features.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "tests/support/swf_bit_writer.h"

namespace gleam::test_support {
namespace {

// A SHAPE record of closed polygons: a move to each polygon's first point (setting fill1
// when `fill_bits` > 0), straight edges, the end record.
Bytes EncodePolygons(const std::vector<std::vector<SwfPoint>>& polygons, int fill_bits) {
  SwfBitWriter bits;
  // The SHAPE header has `fill_bits` bits for fill indices and zero bits for line indices, so no
  // record here can carry a line style.
  bits.Bits(static_cast<std::uint32_t>(fill_bits), 4);
  bits.Bits(0, 4);
  for (const auto& polygon : polygons) {
    // An empty polygon writes nothing, not even a move.
    if (polygon.empty()) continue;
    const int move_bits = std::max(SignedBitsFor(polygon[0].x), SignedBitsFor(polygon[0].y));
    bits.Bits(0, 1);
    // The five flags are new styles, line, fill1, fill0 and move, in that order: 0x05 sets fill1
    // and move, and 0x01 sets move only.
    bits.Bits(fill_bits > 0 ? 0x05 : 0x01, 5);
    bits.Bits(static_cast<std::uint32_t>(move_bits), 5);
    // Move coordinates are absolute. The edges that follow are deltas from the previous point.
    bits.Bits(static_cast<std::uint32_t>(polygon[0].x), move_bits);
    bits.Bits(static_cast<std::uint32_t>(polygon[0].y), move_bits);
    if (fill_bits > 0) bits.Bits(1, fill_bits);
    // The loop runs to i == size, and i % size wraps to point 0, so the contour is always closed.
    // For four points this gives four edges, the last one from point 3 back to point 0.
    for (std::size_t i = 1; i <= polygon.size(); ++i) {
      const SwfPoint& from = polygon[i - 1];
      const SwfPoint& to = polygon[i % polygon.size()];
      const std::int32_t dx = to.x - from.x, dy = to.y - from.y;
      // The bit count is stored as n - 2 in four bits, so it can't go below 2.
      const int n = std::max({SignedBitsFor(dx), SignedBitsFor(dy), 2});
      bits.Bits(1, 1);  // edge
      bits.Bits(1, 1);  // straight
      bits.Bits(static_cast<std::uint32_t>(n - 2), 4);
      bits.Bits(1, 1);  // general line
      bits.Bits(static_cast<std::uint32_t>(dx), n);
      bits.Bits(static_cast<std::uint32_t>(dy), n);
    }
  }
  // An end record is a non-edge type bit followed by five zero flags.
  bits.Bits(0, 6);
  return bits.Take();
}

void PutCxformWithAlpha(SwfBitWriter& bits, const SwfColorTransform& c) {
  // Both the add and the mult terms are present, with a fixed width of 15 bits. That holds signed
  // values from -16384 to 16383, so the default multiplier of 256 fits.
  bits.Bits(1, 1);
  bits.Bits(1, 1);
  bits.Bits(15, 4);
  for (int v : {c.mult_r, c.mult_g, c.mult_b, c.mult_a}) bits.Bits(static_cast<std::uint32_t>(v), 15);
  for (int v : {c.add_r, c.add_g, c.add_b, c.add_a}) bits.Bits(static_cast<std::uint32_t>(v), 15);
  // Aligns to the next byte so that whatever follows the bit-packed transform starts on a byte.
  bits.Align();
}

Bytes Action(std::uint8_t code, const Bytes& body = {}) {
  Bytes out{code};
  // Only codes 0x80 and above carry a little-endian 16-bit length and a body. Lower codes are the
  // single code byte, and any body passed with them is dropped.
  if (code >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(body.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

Bytes EncodeButtonRecords(const std::vector<SwfButtonRecord>& records, bool version2) {
  SwfBitWriter bits;
  for (const SwfButtonRecord& r : records) {
    bits.U8(r.states & 0x0F);
    bits.U16(r.character);
    bits.U16(r.depth);
    bits.Append(EncodeMatrix(r.matrix));
    if (version2) PutCxformWithAlpha(bits, r.cxform.value_or(SwfColorTransform{}));
  }
  bits.U8(0);
  return bits.Take();
}

}  // namespace

Bytes EncodeDefineFont3(std::uint16_t id, const std::string& name, const std::vector<SwfGlyph>& glyphs,
                        std::uint16_t ascent, std::uint16_t descent) {
  std::vector<Bytes> shapes;
  for (const SwfGlyph& glyph : glyphs) {
    std::vector<SwfPoint> scaled = glyph.outline;
    // Em units are multiplied by 20, so a 1024-unit em becomes 20480.
    for (auto& p : scaled) p = {p.x * 20, p.y * 20};
    shapes.push_back(EncodePolygons({scaled}, 1));
  }
  SwfBitWriter bits;
  bits.U16(id);
  // After the flags come a language byte of 0 and a name length byte. Names longer than 255 bytes
  // would not fit that length byte.
  bits.U8(0x80 | 0x08 | 0x04);  // layout, wide offsets, wide codes
  bits.U8(0);
  bits.U8(static_cast<std::uint32_t>(name.size()));
  bits.Append(Bytes(name.begin(), name.end()));
  bits.U16(static_cast<std::uint32_t>(glyphs.size()));
  // Offsets count from the start of the offset table, which holds one 4-byte entry per glyph plus
  // the 4-byte code-table offset. With two glyph shapes of 30 and 40 bytes, the offsets are 12 and
  // 42 and the code table starts at 82.
  std::uint32_t offset = static_cast<std::uint32_t>(4 * glyphs.size() + 4);
  for (const Bytes& s : shapes) {
    bits.U32(offset);
    offset += static_cast<std::uint32_t>(s.size());
  }
  bits.U32(offset);  // code table
  for (const Bytes& s : shapes) bits.Append(s);
  for (const SwfGlyph& g : glyphs) bits.U16(g.code);
  // The layout block holds ascent, descent and leading (0), then one advance per glyph, one empty
  // bounds rectangle per glyph and zero kerning pairs. The metrics get the same ×20 scaling as the
  // outlines.
  bits.U16(ascent * 20u);
  bits.U16(descent * 20u);
  bits.U16(0);
  for (const SwfGlyph& g : glyphs) bits.U16(static_cast<std::uint16_t>(g.advance * 20));
  for (std::size_t i = 0; i < glyphs.size(); ++i) bits.Append(EncodeRect(0, 0, 0, 0));
  bits.U16(0);  // kerning pairs
  return bits.Take();
}

Bytes EncodeDefineText(std::uint16_t id, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax,
                       const SwfMatrix& matrix, const std::vector<SwfTextRun>& runs, bool with_alpha) {
  SwfBitWriter bits;
  bits.U16(id);
  bits.Append(EncodeRect(xmin, xmax, ymin, ymax));
  bits.Append(EncodeMatrix(matrix));
  // Every glyph index gets 8 bits and every advance gets 16 bits, whatever the values are.
  const int glyph_bits = 8, advance_bits = 16;
  bits.U8(glyph_bits);
  bits.U8(advance_bits);
  for (const SwfTextRun& run : runs) {
    // Each run sets the text-record type bit and the has-font, has-colour, has-y and has-x flags,
    // so every run restates all its fields.
    bits.U8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);
    bits.U16(run.font_id);
    // Colours are RGBA for DefineText2 and RGB for DefineText.
    if (with_alpha) bits.Rgba(run.colour); else bits.Rgb(run.colour);
    bits.U16(static_cast<std::uint16_t>(run.x));
    bits.U16(static_cast<std::uint16_t>(run.y));
    bits.U16(run.height);
    bits.U8(static_cast<std::uint32_t>(run.glyphs.size()));
    for (const auto& [index, advance] : run.glyphs) {
      bits.Bits(index, glyph_bits);
      bits.Bits(static_cast<std::uint32_t>(advance), advance_bits);
    }
    // Glyph entries are bit-packed, and the next record must start on a byte.
    bits.Align();
  }
  bits.U8(0);
  return bits.Take();
}

Bytes EncodeDefineEditText(std::uint16_t id, const SwfEditText& e) {
  SwfBitWriter bits;
  bits.U16(id);
  bits.Append(EncodeRect(e.xmin, e.xmax, e.ymin, e.ymax));
  // The font class is used only when font_id is 0. With both present, only the font ID is written.
  const bool has_font = e.font_id != 0, has_class = !has_font && !e.font_class.empty();
  // The first flag byte always sets has-text, read-only and has-colour, so the colour and text are
  // always written.
  bits.U8(0x80 | (e.word_wrap ? 0x40 : 0) | (e.multiline ? 0x20 : 0) | 0x08 | 0x04 | (has_font ? 0x01 : 0));
  // 0x20 is has-layout, so alignment, both margins, the indent (0) and leading are always written.
  bits.U8((has_class ? 0x80 : 0) | 0x20 | (e.border ? 0x08 : 0) | (e.html ? 0x02 : 0) | (e.use_outlines ? 0x01 : 0));
  if (has_font) bits.U16(e.font_id);
  if (has_class) bits.String(e.font_class);
  if (has_font || has_class) bits.U16(e.height);
  bits.Rgba(e.colour);
  bits.U8(static_cast<std::uint32_t>(e.align));
  bits.U16(e.left_margin);
  bits.U16(e.right_margin);
  bits.U16(0);
  bits.U16(static_cast<std::uint16_t>(e.leading));
  // The variable name is always written as an empty string.
  bits.String("");
  bits.String(e.text);
  return bits.Take();
}

Bytes ActionStop() { return Action(0x07); }
Bytes ActionPlay() { return Action(0x06); }
// The frame is little-endian after the length. For example, frame 300 gives 81 02 00 2C 01.
Bytes ActionGotoFrame(std::uint16_t frame) { return Action(0x81, {static_cast<std::uint8_t>(frame), static_cast<std::uint8_t>(frame >> 8)}); }
Bytes ActionGoToLabel(const std::string& label) {
  Bytes body(label.begin(), label.end());
  body.push_back(0);
  return Action(0x8C, body);
}
Bytes ActionPushGotoFrame2(const std::string& frame_or_label, bool play) {
  // The push body starts with type 0 (string), then the null-terminated frame number or label.
  Bytes push{0};
  push.insert(push.end(), frame_or_label.begin(), frame_or_label.end());
  push.push_back(0);
  Bytes out = Action(0x96, push);
  // GotoFrame2 has one flags byte, whose low bit is the play flag. No scene bias is written.
  const Bytes go = Action(0x9F, {static_cast<std::uint8_t>(play ? 1 : 0)});
  out.insert(out.end(), go.begin(), go.end());
  return out;
}
Bytes EncodeDoAction(const std::vector<Bytes>& actions) {
  Bytes out;
  for (const Bytes& a : actions) out.insert(out.end(), a.begin(), a.end());
  // A 0 byte ends the action list.
  out.push_back(0);
  return out;
}

Bytes EncodeBlurFilter(double blur_x, double blur_y, int passes) {
  SwfBitWriter bits;
  // The first byte is the filter ID: 0 drop shadow, 1 blur, 2 glow, 6 colour matrix.
  bits.U8(1);
  bits.Fixed(blur_x);
  bits.Fixed(blur_y);
  // Five bits of passes plus three reserved bits complete the last byte.
  bits.Bits(static_cast<std::uint32_t>(passes), 5);
  bits.Bits(0, 3);
  return bits.Take();
}

Bytes EncodeDropShadowFilter(SwfRgba colour, double blur_x, double blur_y, double angle, double distance,
                             double strength, int passes, bool inner, bool knockout, bool composite_source) {
  SwfBitWriter bits;
  bits.U8(0);
  bits.Rgba(colour);
  bits.Fixed(blur_x);
  bits.Fixed(blur_y);
  bits.Fixed(angle);
  bits.Fixed(distance);
  bits.Fixed8(strength);
  // The three flag bits and five bits of passes make one byte. Angle and distance are 16.16 fixed
  // point, and strength is 8.8.
  bits.Bits(inner, 1);
  bits.Bits(knockout, 1);
  bits.Bits(composite_source, 1);
  bits.Bits(static_cast<std::uint32_t>(passes), 5);
  return bits.Take();
}

Bytes EncodeGlowFilter(SwfRgba colour, double blur_x, double blur_y, double strength, int passes) {
  SwfBitWriter bits;
  bits.U8(2);
  bits.Rgba(colour);
  bits.Fixed(blur_x);
  bits.Fixed(blur_y);
  bits.Fixed8(strength);
  // Inner glow and knockout are always off, and composite source is always on.
  bits.Bits(0, 1);
  bits.Bits(0, 1);
  bits.Bits(1, 1);
  bits.Bits(static_cast<std::uint32_t>(passes), 5);
  return bits.Take();
}

Bytes EncodeColorMatrixFilter(const std::vector<float>& matrix20) {
  SwfBitWriter bits;
  bits.U8(6);
  // Exactly 20 floats are written: missing entries become 0 and extra ones are ignored.
  for (std::size_t i = 0; i < 20; ++i) bits.Float(i < matrix20.size() ? matrix20[i] : 0.f);
  return bits.Take();
}

Bytes EncodePlaceObject3Effects(const SwfPlace& place, std::uint8_t blend_mode, const std::vector<Bytes>& filters) {
  SwfBitWriter bits;
  // The flag byte sets move, character, matrix, cxform, ratio and clip-depth bits. 0x20 is never
  // set, so place.name is not encoded.
  std::uint8_t flags = place.move ? 0x01 : 0;
  if (place.character) flags |= 0x02;
  if (place.matrix) flags |= 0x04;
  if (place.cxform) flags |= 0x08;
  if (place.ratio) flags |= 0x10;
  if (place.clip_depth) flags |= 0x40;
  bits.U8(flags);
  // The second flag byte carries bit 0 for a filter list and bit 1 for a blend mode. A blend_mode
  // of 0 omits the mode byte.
  bits.U8((filters.empty() ? 0 : 0x01) | (blend_mode ? 0x02 : 0));
  // The fields follow the flag order: depth, character, matrix, cxform, ratio and clip depth, then
  // filters and blend mode.
  bits.U16(place.depth);
  if (place.character) bits.U16(*place.character);
  if (place.matrix) bits.Append(EncodeMatrix(*place.matrix));
  if (place.cxform) PutCxformWithAlpha(bits, *place.cxform);
  if (place.ratio) bits.U16(*place.ratio);
  if (place.clip_depth) bits.U16(*place.clip_depth);
  if (!filters.empty()) {
    // The filter count is a single byte.
    bits.U8(static_cast<std::uint32_t>(filters.size()));
    for (const Bytes& f : filters) bits.Append(f);
  }
  if (blend_mode) bits.U8(blend_mode);
  return bits.Take();
}

Bytes EncodeDefineButton(std::uint16_t id, const std::vector<SwfButtonRecord>& records) {
  SwfBitWriter bits;
  bits.U16(id);
  bits.Append(EncodeButtonRecords(records, false));
  // A 0 byte alone is the empty action list.
  bits.U8(0);  // no actions
  return bits.Take();
}

Bytes EncodeDefineButton2(std::uint16_t id, const std::vector<SwfButtonRecord>& records) {
  SwfBitWriter bits;
  bits.U16(id);
  // The track-as-menu flag is 0, and an action offset of 0 means that no condition actions follow
  // the records.
  bits.U8(0);   // track as push button
  bits.U16(0);  // no condition actions
  bits.Append(EncodeButtonRecords(records, true));
  return bits.Take();
}

Bytes EncodeDefineButtonCxform(std::uint16_t button_id, const SwfColorTransform& c) {
  SwfBitWriter bits;
  bits.U16(button_id);
  // This is a CXFORM without alpha: no add terms, then 15-bit multipliers for red, green and blue
  // only. mult_a and all the add terms are ignored.
  bits.Bits(0, 1);
  bits.Bits(1, 1);
  bits.Bits(15, 4);
  for (int v : {c.mult_r, c.mult_g, c.mult_b}) bits.Bits(static_cast<std::uint32_t>(v), 15);
  return bits.Take();
}

Bytes EncodeDefineMorphRect(std::uint16_t id, const std::vector<std::int32_t>& s, SwfRgba start_colour,
                            const std::vector<std::int32_t>& e, SwfRgba end_colour) {
  auto polygon = [](const std::vector<std::int32_t>& r) {
    // The rectangle vector needs four entries (left, top, right, bottom). The points go top-left,
    // top-right, bottom-right, bottom-left, which is clockwise with y pointing down.
    return std::vector<SwfPoint>{{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
  };
  const Bytes start_edges = EncodePolygons({polygon(s)}, 1);
  // The end outline uses no fill bits, so its move records carry no fill index and it takes its
  // style from the start outline.
  const Bytes end_edges = EncodePolygons({polygon(e)}, 0);
  SwfBitWriter styles;
  styles.U8(1);
  styles.U8(0x00);
  styles.Rgba(start_colour);
  // There is one solid fill style (type 0x00) that morphs from the start colour to the end colour.
  styles.Rgba(end_colour);
  styles.U8(0);  // no line styles
  const Bytes style_bytes = styles.Take();
  SwfBitWriter bits;
  bits.U16(id);
  // EncodeRect takes xmin, xmax, ymin, ymax, so the vector entries are passed reordered.
  bits.Append(EncodeRect(s[0], s[2], s[1], s[3]));
  bits.Append(EncodeRect(e[0], e[2], e[1], e[3]));
  // The offset counts the style bytes plus the start edges, so it points at the end edges measured
  // from just after this field.
  bits.U32(static_cast<std::uint32_t>(style_bytes.size() + start_edges.size()));
  bits.Append(style_bytes);
  bits.Append(start_edges);
  bits.Append(end_edges);
  return bits.Take();
}

}  // namespace gleam::test_support
