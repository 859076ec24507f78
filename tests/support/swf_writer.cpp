/*
 * Builds SWF movies for tests out of tag bodies made with SwfBitWriter. ShapeBuilder only records
 * fill, line, move, curve and style-group operations; Encode later turns them into shape records,
 * working out bounds and bit widths. The free Encode* functions produce bodies for timeline tags.
 * Each SwfWriter Define/Set method passes a tag code and body to RawTag. Build then prepends the
 * rectangle, frame rate and frame count, appends the end tag, and writes the FWS, CWS or ZWS
 * header, compressing everything after the 8-byte header with zlib or LZMA.
 */
#include "tests/support/swf_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

#include "tests/support/swf_bit_writer.h"

namespace gleam::test_support {
namespace {

// Bit count for an unsigned value: 0 gives 0, 2 gives 2, 3 gives 2, 4 gives 3. This sizes the fill
// and line index fields, so index values up to the style count fit.
int UnsignedBitsFor(std::uint32_t v) {
  int bits = 0;
  while (bits < 32 && (v >> bits) != 0) ++bits;
  return bits;
}

// 16.16 fixed point, rounded: 2.0 becomes 131072.
std::int32_t Fixed16(double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); }

void WriteRgb(SwfBitWriter& w, const SwfRgba& c, bool alpha) {
  w.U8(c.r);
  w.U8(c.g);
  w.U8(c.b);
  if (alpha) w.U8(c.a);
}

// Scale and skew are written only when they differ from identity, each pair sharing one bit width.
// Scale 2.0 is 131072 in 16.16, which needs 19 signed bits. The matrix is aligned at both ends
// because it always occupies whole bytes.
void WriteMatrix(SwfBitWriter& w, const SwfMatrix& m) {
  w.Align();
  const bool has_scale = m.scale_x != 1.0 || m.scale_y != 1.0;
  w.Bits(has_scale, 1);
  if (has_scale) {
    const int bits = std::max(SignedBitsFor(Fixed16(m.scale_x)), SignedBitsFor(Fixed16(m.scale_y)));
    w.Bits(bits, 5);
    w.Signed(Fixed16(m.scale_x), bits);
    w.Signed(Fixed16(m.scale_y), bits);
  }
  const bool has_rotate = m.skew0 != 0.0 || m.skew1 != 0.0;
  w.Bits(has_rotate, 1);
  if (has_rotate) {
    const int bits = std::max(SignedBitsFor(Fixed16(m.skew0)), SignedBitsFor(Fixed16(m.skew1)));
    w.Bits(bits, 5);
    w.Signed(Fixed16(m.skew0), bits);
    w.Signed(Fixed16(m.skew1), bits);
  }
  // A zero translation uses width 0, so the two Signed calls below write no bits.
  const int bits = (m.translate_x == 0 && m.translate_y == 0)
                       ? 0
                       : std::max(SignedBitsFor(m.translate_x), SignedBitsFor(m.translate_y));
  w.Bits(bits, 5);
  w.Signed(m.translate_x, bits);
  w.Signed(m.translate_y, bits);
  w.Align();
}

// Always sets both the add and mult flags and writes the mult terms before the add terms. Without
// alpha, entries 3 and 7 are skipped both when choosing the width and when writing. The width is
// at least 1 and is stored in 4 bits.
void WriteCxform(SwfBitWriter& w, const SwfColorTransform& c, bool alpha) {
  w.Align();
  const std::int32_t values[8] = {c.mult_r, c.mult_g, c.mult_b, c.mult_a, c.add_r, c.add_g, c.add_b, c.add_a};
  int bits = 1;
  for (int i = 0; i < 8; ++i) {
    if (!alpha && (i == 3 || i == 7)) continue;
    bits = std::max(bits, SignedBitsFor(values[i]));
  }
  w.Bits(1, 1);  // has add terms
  w.Bits(1, 1);  // has mult terms
  w.Bits(bits, 4);
  for (int i = 0; i < 4; ++i)
    if (alpha || i < 3) w.Signed(values[i], bits);
  for (int i = 4; i < 8; ++i)
    if (alpha || i < 7) w.Signed(values[i], bits);
  w.Align();
}

// The type byte comes first. Solid colours and gradient stops carry an alpha byte only from shape
// version 3. Gradients pack spread, interpolation and the stop count into one byte, so the count
// is cut to 4 bits. A focal gradient adds the focal point as signed 8.8. All other types are
// bitmap fills.
void WriteFillStyle(SwfBitWriter& w, const SwfFillStyle& f, int version) {
  w.U8(static_cast<std::uint8_t>(f.type));
  switch (f.type) {
    case SwfFillType::kSolid:
      WriteRgb(w, f.colour, version >= 3);
      break;
    case SwfFillType::kLinearGradient:
    case SwfFillType::kRadialGradient:
    case SwfFillType::kFocalGradient:
      WriteMatrix(w, f.matrix);
      w.Bits(f.spread, 2);
      w.Bits(f.interpolation, 2);
      w.Bits(static_cast<std::uint32_t>(f.stops.size()), 4);
      for (const auto& stop : f.stops) {
        w.U8(stop.ratio);
        WriteRgb(w, stop.colour, version >= 3);
      }
      if (f.type == SwfFillType::kFocalGradient)
        w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(f.focal * 256.0))));
      break;
    default:
      w.U16(f.bitmap_id);
      WriteMatrix(w, f.matrix);
      break;
  }
}

void WriteLineStyle(SwfBitWriter& w, const SwfLineStyle& l, int version) {
  w.U16(l.width);
  // Versions 1 to 3 store only width and colour, with the colour including alpha in version 3.
  if (version < 4) {
    WriteRgb(w, l.colour, version >= 3);
    return;
  }
  w.Bits(l.start_cap, 2);
  w.Bits(l.join, 2);
  w.Bits(l.fill.has_value(), 1);
  w.Bits(l.no_hscale, 1);
  w.Bits(l.no_vscale, 1);
  // The pixel hinting bit, 5 reserved bits and the no-close bit are always zero.
  w.Bits(0, 1);  // pixel hinting
  w.Bits(0, 5);
  w.Bits(0, 1);  // no close
  w.Bits(l.end_cap, 2);
  // The miter limit (8.8) is present only for join 2.
  if (l.join == 2) w.U16(static_cast<std::uint16_t>(std::lround(l.miter_limit * 256.0)));
  // With a fill flag the line uses a full fill style; otherwise its colour is always RGBA here.
  if (l.fill)
    WriteFillStyle(w, *l.fill, version);
  else
    WriteRgb(w, l.colour, true);
}

void WriteStyles(SwfBitWriter& w, const std::vector<SwfFillStyle>& fills, const std::vector<SwfLineStyle>& lines,
                 int version) {
  // With version 2 and up, a count of 255 or more becomes the byte 0xFF followed by a 16-bit
  // count; otherwise the count is a single byte.
  auto count = [&](std::size_t n) {
    if (n >= 255 && version >= 2) {
      w.U8(0xFF);
      w.U16(static_cast<std::uint32_t>(n));
    } else {
      w.U8(static_cast<std::uint32_t>(n));
    }
  };
  count(fills.size());
  for (const auto& f : fills) WriteFillStyle(w, f, version);
  count(lines.size());
  for (const auto& l : lines) WriteLineStyle(w, l, version);
}

// Tag header from EncodeTagHeader followed by the body.
Bytes Tag(std::uint16_t code, const Bytes& body) {
  Bytes out = EncodeTagHeader(code, body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

// --- styles ---

SwfFillStyle SwfFillStyle::Solid(SwfRgba colour) {
  SwfFillStyle f;
  f.colour = colour;
  return f;
}
SwfFillStyle SwfFillStyle::Linear(SwfMatrix matrix, std::vector<SwfGradientStop> stops, int spread,
                                  int interpolation) {
  SwfFillStyle f;
  f.type = SwfFillType::kLinearGradient;
  f.matrix = matrix;
  f.stops = std::move(stops);
  f.spread = spread;
  f.interpolation = interpolation;
  return f;
}
SwfFillStyle SwfFillStyle::Radial(SwfMatrix matrix, std::vector<SwfGradientStop> stops, int spread,
                                  int interpolation) {
  // Reuses Linear and then retags the type.
  SwfFillStyle f = Linear(matrix, std::move(stops), spread, interpolation);
  f.type = SwfFillType::kRadialGradient;
  return f;
}
SwfFillStyle SwfFillStyle::Focal(SwfMatrix matrix, std::vector<SwfGradientStop> stops, double focal, int spread,
                                 int interpolation) {
  SwfFillStyle f = Linear(matrix, std::move(stops), spread, interpolation);
  f.type = SwfFillType::kFocalGradient;
  f.focal = focal;
  return f;
}
SwfFillStyle SwfFillStyle::Bitmap(std::uint16_t bitmap_id, SwfMatrix matrix, bool repeating, bool smoothed) {
  SwfFillStyle f;
  // Repeating and smoothed together pick one of four bitmap fill types.
  f.type = repeating ? (smoothed ? SwfFillType::kRepeatingBitmap : SwfFillType::kRepeatingBitmapHard)
                     : (smoothed ? SwfFillType::kClippedBitmap : SwfFillType::kClippedBitmapHard);
  f.bitmap_id = bitmap_id;
  f.matrix = matrix;
  return f;
}

// --- shapes ---

ShapeBuilder& ShapeBuilder::AddFill(SwfFillStyle fill) {
  fills_.push_back(std::move(fill));
  return *this;
}
ShapeBuilder& ShapeBuilder::AddLine(SwfLineStyle line) {
  lines_.push_back(std::move(line));
  return *this;
}
// Fill0, Fill1 and Line each record an op holding only that index. Encode merges consecutive style
// ops into the next style change record.
ShapeBuilder& ShapeBuilder::Fill0(int index) {
  Op op;
  op.fill0 = index;
  ops_.push_back(op);
  return *this;
}
ShapeBuilder& ShapeBuilder::Fill1(int index) {
  Op op;
  op.fill1 = index;
  ops_.push_back(op);
  return *this;
}
ShapeBuilder& ShapeBuilder::Line(int index) {
  Op op;
  op.line = index;
  ops_.push_back(op);
  return *this;
}
ShapeBuilder& ShapeBuilder::MoveTo(std::int32_t x, std::int32_t y) {
  Op op;
  op.kind = Op::Kind::kMove;
  op.a = x;
  op.b = y;
  ops_.push_back(op);
  return *this;
}
ShapeBuilder& ShapeBuilder::LineTo(std::int32_t x, std::int32_t y) {
  Op op;
  op.kind = Op::Kind::kLine;
  op.a = x;
  op.b = y;
  ops_.push_back(op);
  return *this;
}
ShapeBuilder& ShapeBuilder::CurveTo(std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y) {
  Op op;
  op.kind = Op::Kind::kCurve;
  op.a = cx;
  op.b = cy;
  op.c = x;
  op.d = y;
  ops_.push_back(op);
  return *this;
}
ShapeBuilder& ShapeBuilder::NewStyles(std::vector<SwfFillStyle> fills, std::vector<SwfLineStyle> lines) {
  Op op;
  op.kind = Op::Kind::kNewStyles;
  // Stores the group index so Encode can find these styles when it reaches this op.
  op.group = groups_.size();
  groups_.emplace_back(std::move(fills), std::move(lines));
  ops_.push_back(op);
  return *this;
}
ShapeBuilder& ShapeBuilder::Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 int fill_index) {
  // Clears fill 0, sets fill 1, moves to the corner and closes the loop with four lines, ending
  // back at (left, top).
  Fill0(0).Fill1(fill_index).MoveTo(left, top);
  return LineTo(right, top).LineTo(right, bottom).LineTo(left, bottom).LineTo(left, top);
}
ShapeBuilder& ShapeBuilder::Bounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  // Replaces the computed outer bounds; the version 4 edge bounds are still taken from the points.
  bounds_ = std::vector<std::int32_t>{left, top, right, bottom};
  return *this;
}
ShapeBuilder& ShapeBuilder::WindingRule(bool nonzero) {
  nonzero_ = nonzero;
  return *this;
}

Bytes ShapeBuilder::Encode(std::uint16_t id, int version) const {
  // Bounds from the points.
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  // The first point seeds all four extremes, so the origin is not counted unless it is drawn. With
  // no points every extreme stays 0.
  auto grow = [&](std::int32_t x, std::int32_t y) {
    if (!any) {
      x0 = x1 = x;
      y0 = y1 = y;
      any = true;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  for (const auto& op : ops_) {
    if (op.kind == Op::Kind::kMove || op.kind == Op::Kind::kLine) grow(op.a, op.b);
    if (op.kind == Op::Kind::kCurve) {
      // Curve control points count too, so the bounds may be larger than the drawn curve.
      grow(op.a, op.b);
      grow(op.c, op.d);
    }
  }
  int half_line = 0;
  // The outer bounds grow by half the widest line: points spanning 0..100 with width 20 give
  // -10..110.
  for (const auto& l : lines_) half_line = std::max(half_line, l.width / 2);
  std::vector<std::int32_t> b = bounds_ ? *bounds_
                                        : std::vector<std::int32_t>{x0 - half_line, y0 - half_line,
                                                                    x1 + half_line, y1 + half_line};

  SwfBitWriter w;
  w.U16(id);
  w.Append(EncodeRect(b[0], b[2], b[1], b[3]));
  if (version >= 4) {
    // The edge bounds use the raw point extremes, without the line padding.
    w.Append(EncodeRect(x0, x1, y0, y1));
    // 5 reserved bits, the nonzero winding flag, then 0 for non-scaling strokes and 1 for scaling
    // strokes.
    w.Bits(0, 5);
    w.Bits(nonzero_, 1);
    w.Bits(0, 1);
    w.Bits(1, 1);
  }
  WriteStyles(w, fills_, lines_, version);
  int fill_bits = UnsignedBitsFor(static_cast<std::uint32_t>(fills_.size()));
  int line_bits = UnsignedBitsFor(static_cast<std::uint32_t>(lines_.size()));
  w.Bits(fill_bits, 4);
  w.Bits(line_bits, 4);

  std::int32_t pen_x = 0, pen_y = 0;
  std::optional<int> fill0, fill1, line;
  std::optional<std::size_t> new_group;
  // Writes one style change record if anything is pending. The leading 0 marks a non-edge record,
  // and the five flags follow in the order new styles, line, fill1, fill0, move. A move is
  // absolute and resets the pen. A new style group also changes the index widths used by all later
  // records.
  auto flush_style = [&](std::optional<std::pair<std::int32_t, std::int32_t>> move) {
    // Without this early return an empty record would be written, and an all-zero record marks the
    // end of the shape.
    if (!fill0 && !fill1 && !line && !move && !new_group) return;
    w.Bits(0, 1);
    w.Bits(new_group.has_value(), 1);
    w.Bits(line.has_value(), 1);
    w.Bits(fill1.has_value(), 1);
    w.Bits(fill0.has_value(), 1);
    w.Bits(move.has_value(), 1);
    if (move) {
      const int bits = std::max(SignedBitsFor(move->first), SignedBitsFor(move->second));
      w.Bits(bits, 5);
      w.Signed(move->first, bits);
      w.Signed(move->second, bits);
      pen_x = move->first;
      pen_y = move->second;
    }
    if (fill0) w.Bits(*fill0, fill_bits);
    if (fill1) w.Bits(*fill1, fill_bits);
    if (line) w.Bits(*line, line_bits);
    if (new_group) {
      const auto& [fills, lines] = groups_[*new_group];
      WriteStyles(w, fills, lines, version);
      fill_bits = UnsignedBitsFor(static_cast<std::uint32_t>(fills.size()));
      line_bits = UnsignedBitsFor(static_cast<std::uint32_t>(lines.size()));
      w.Bits(fill_bits, 4);
      w.Bits(line_bits, 4);
    }
    fill0.reset();
    fill1.reset();
    line.reset();
    new_group.reset();
  };
  for (const auto& op : ops_) {
    switch (op.kind) {
      case Op::Kind::kStyle:
        if (op.fill0) fill0 = op.fill0;
        if (op.fill1) fill1 = op.fill1;
        if (op.line) line = op.line;
        break;
      case Op::Kind::kNewStyles:
        // Pending style changes are written first, so the new group goes into a later record along
        // with whatever follows it.
        flush_style(std::nullopt);
        new_group = op.group;
        break;
      case Op::Kind::kMove:
        flush_style(std::make_pair(op.a, op.b));
        break;
      case Op::Kind::kLine: {
        flush_style(std::nullopt);
        const std::int32_t dx = op.a - pen_x, dy = op.b - pen_y;
        // The 4-bit width field stores bits-2, so the width is at least 2. From (0,0) to
        // (100,-20): dx needs 8 bits and dy 6, so 8 bits are used and 6 is stored.
        const int bits = std::max({SignedBitsFor(dx), SignedBitsFor(dy), 2});
        w.Bits(1, 1);
        w.Bits(1, 1);
        w.Bits(bits - 2, 4);
        // The general-line flag writes both deltas, including a zero one.
        w.Bits(1, 1);  // general line
        w.Signed(dx, bits);
        w.Signed(dy, bits);
        pen_x = op.a;
        pen_y = op.b;
        break;
      }
      case Op::Kind::kCurve: {
        flush_style(std::nullopt);
        // The control point is relative to the pen and the anchor is relative to the control
        // point.
        const std::int32_t cdx = op.a - pen_x, cdy = op.b - pen_y, adx = op.c - op.a, ady = op.d - op.b;
        const int bits =
            std::max({SignedBitsFor(cdx), SignedBitsFor(cdy), SignedBitsFor(adx), SignedBitsFor(ady), 2});
        w.Bits(1, 1);
        w.Bits(0, 1);
        w.Bits(bits - 2, 4);
        w.Signed(cdx, bits);
        w.Signed(cdy, bits);
        w.Signed(adx, bits);
        w.Signed(ady, bits);
        pen_x = op.c;
        pen_y = op.d;
        break;
      }
    }
  }
  // Flushes style changes left after the last edge, then 6 zero bits form the end record.
  flush_style(std::nullopt);
  w.Bits(0, 6);  // end of shape
  return w.Take();
}

// --- timelines ---

Bytes EncodePlaceObject(std::uint16_t character, std::uint16_t depth, const SwfMatrix& matrix,
                        const std::optional<SwfColorTransform>& cxform) {
  SwfBitWriter w;
  w.U16(character);
  w.U16(depth);
  // PlaceObject stores the colour transform without alpha terms.
  WriteMatrix(w, matrix);
  if (cxform) WriteCxform(w, *cxform, false);
  return w.Take();
}

Bytes EncodePlaceObject23(const SwfPlace& p, bool version3) {
  SwfBitWriter w;
  // The flags are written highest first, and the fields after them come in the reverse order:
  // depth, character, matrix, colour transform with alpha, ratio, name, clip depth.
  w.Bits(0, 1);  // clip actions
  w.Bits(p.clip_depth.has_value(), 1);
  w.Bits(p.name.has_value(), 1);
  w.Bits(p.ratio.has_value(), 1);
  w.Bits(p.cxform.has_value(), 1);
  w.Bits(p.matrix.has_value(), 1);
  w.Bits(p.character.has_value(), 1);
  w.Bits(p.move, 1);
  // The extra flag byte of the version 3 tag is all zero.
  if (version3) w.U8(0);
  w.U16(p.depth);
  if (p.character) w.U16(*p.character);
  if (p.matrix) WriteMatrix(w, *p.matrix);
  if (p.cxform) WriteCxform(w, *p.cxform, true);
  if (p.ratio) w.U16(*p.ratio);
  if (p.name) w.String(*p.name);
  if (p.clip_depth) w.U16(*p.clip_depth);
  return w.Take();
}

Bytes EncodeRemoveObject(std::uint16_t character, std::uint16_t depth) {
  SwfBitWriter w;
  w.U16(character);
  w.U16(depth);
  return w.Take();
}

Bytes EncodeRemoveObject2(std::uint16_t depth) {
  SwfBitWriter w;
  w.U16(depth);
  return w.Take();
}

Bytes EncodeFrameLabel(const std::string& name) {
  SwfBitWriter w;
  w.String(name);
  return w.Take();
}

Bytes EncodeTag(std::uint16_t code, const Bytes& body) { return Tag(code, body); }

// --- movie ---

SwfWriter::SwfWriter(int width, int height, double frame_rate, int version)
    : version_(version), frame_rate_(frame_rate), xmax_(width * 20), ymax_(height * 20) {}

SwfWriter& SwfWriter::SetBackgroundColor(SwfRgba colour) {
  // Tag 9 with an RGB body.
  RawTag(9, {colour.r, colour.g, colour.b});
  return *this;
}

SwfWriter& SwfWriter::DefineShape(std::uint16_t id, const ShapeBuilder& shape, int version) {
  // The version is clamped to 1..4, so 1 gives 2, 2 gives 22, 3 gives 32, and 4 or above gives 83;
  // index 0 is never read. Encode still receives the unclamped version.
  static constexpr std::uint16_t kCodes[] = {2, 2, 22, 32, 83};
  RawTag(kCodes[std::clamp(version, 1, 4)], shape.Encode(id, version));
  return *this;
}

SwfWriter& SwfWriter::DefineBitsLossless(std::uint16_t id, int width, int height,
                                         const std::vector<SwfRgba>& pixels, bool with_alpha, int format) {
  Bytes raw;
  Bytes palette_part;
  if (format == 3) {
    std::map<std::uint32_t, int> index_of;
    std::vector<SwfRgba> palette;
    // Each row of palette indices is padded to a multiple of 4 bytes: width 5 gives 8.
    const int stride = (width + 3) & ~3;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const SwfRgba& p = pixels[static_cast<std::size_t>(y * width + x)];
        const std::uint32_t key = (p.r << 24) | (p.g << 16) | (p.b << 8) | p.a;
        // Palette entries are numbered in order of first appearance; the key packs RGBA into one
        // value, so equal pixels share an index.
        auto [it, added] = index_of.emplace(key, static_cast<int>(palette.size()));
        if (added) palette.push_back(p);
        raw.push_back(static_cast<std::uint8_t>(it->second));
      }
      for (int x = width; x < stride; ++x) raw.push_back(0);
    }
    for (const auto& p : palette) {
      // Lossless2 palettes are premultiplied RGBA.
      if (with_alpha) {
        // Premultiplied with truncation: r 200 at alpha 128 becomes 200*128/255 = 100.
        palette_part.push_back(static_cast<std::uint8_t>(p.r * p.a / 255));
        palette_part.push_back(static_cast<std::uint8_t>(p.g * p.a / 255));
        palette_part.push_back(static_cast<std::uint8_t>(p.b * p.a / 255));
        palette_part.push_back(p.a);
      } else {
        palette_part.push_back(p.r);
        palette_part.push_back(p.g);
        palette_part.push_back(p.b);
      }
    }
    // The palette comes before the indices inside the compressed data, and the uncompressed part
    // becomes a single byte holding the palette size minus one.
    raw.insert(raw.begin(), palette_part.begin(), palette_part.end());
    palette_part = {static_cast<std::uint8_t>(palette.size() - 1)};
  } else if (format == 4) {
    const int stride = (width * 2 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const SwfRgba& p = pixels[static_cast<std::size_t>(y * width + x)];
        // 15-bit colour, 5 bits per channel with the top bit zero, stored high byte first. Rows
        // are padded to 4 bytes: width 3 takes 6 bytes, padded to 8.
        const std::uint16_t v = static_cast<std::uint16_t>(((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3));
        raw.push_back(static_cast<std::uint8_t>(v >> 8));
        raw.push_back(static_cast<std::uint8_t>(v & 0xFF));
      }
      for (int x = width * 2; x < stride; ++x) raw.push_back(0);
    }
  } else {
    // Any other format writes one ARGB word per pixel with no row padding. The alpha byte is
    // always 0xFF when `with_alpha` is false.
    for (const auto& p : pixels) {
      if (with_alpha) {
        raw.push_back(p.a);
        raw.push_back(static_cast<std::uint8_t>(p.r * p.a / 255));
        raw.push_back(static_cast<std::uint8_t>(p.g * p.a / 255));
        raw.push_back(static_cast<std::uint8_t>(p.b * p.a / 255));
      } else {
        raw.push_back(0xFF);
        raw.push_back(p.r);
        raw.push_back(p.g);
        raw.push_back(p.b);
      }
    }
  }
  SwfBitWriter w;
  w.U16(id);
  w.U8(static_cast<std::uint32_t>(format));
  w.U16(static_cast<std::uint32_t>(width));
  w.U16(static_cast<std::uint32_t>(height));
  w.Append(palette_part);
  w.Append(ZlibCompress(raw));
  // The tag is 36 with alpha and 20 without.
  RawTag(with_alpha ? 36 : 20, w.Take());
  return *this;
}

SwfWriter& SwfWriter::JpegTables(const Bytes& tables) {
  RawTag(8, tables);
  return *this;
}

SwfWriter& SwfWriter::DefineBits(std::uint16_t id, const Bytes& jpeg_without_tables) {
  // Tags 6 and 21 are the id, little-endian, followed by the bytes as given.
  Bytes body = {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
  body.insert(body.end(), jpeg_without_tables.begin(), jpeg_without_tables.end());
  RawTag(6, body);
  return *this;
}

SwfWriter& SwfWriter::DefineBitsJpeg2(std::uint16_t id, const Bytes& image_data) {
  Bytes body = {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
  body.insert(body.end(), image_data.begin(), image_data.end());
  RawTag(21, body);
  return *this;
}

SwfWriter& SwfWriter::DefineBitsJpeg3(std::uint16_t id, const Bytes& jpeg, const Bytes& alpha) {
  SwfBitWriter w;
  w.U16(id);
  // The JPEG length lets the zlib-compressed alpha plane that follows be located.
  w.U32(static_cast<std::uint32_t>(jpeg.size()));
  w.Append(jpeg);
  w.Append(ZlibCompress(alpha));
  RawTag(35, w.Take());
  return *this;
}

SwfWriter& SwfWriter::DefineSprite(std::uint16_t id, const SpriteWriter& sprite) {
  SwfBitWriter w;
  w.U16(id);
  // A sprite body is the id, the frame count, its own tags and a closing end tag (code 0), wrapped
  // in tag 39.
  w.U16(static_cast<std::uint32_t>(sprite.frames()));
  w.Append(sprite.tags());
  w.Append(Tag(0, {}));
  RawTag(39, w.Take());
  return *this;
}

SwfWriter& SwfWriter::SetFrameCount(int count) {
  // Overrides the frame count that Build would otherwise take from frames_.
  frame_count_ = count;
  return *this;
}

SwfWriter& SwfWriter::SetRect(std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax) {
  // Values are in twips; the constructor sets width*20 and height*20, so 550 pixels is 11000.
  xmin_ = xmin;
  xmax_ = xmax;
  ymin_ = ymin;
  ymax_ = ymax;
  return *this;
}

Bytes SwfWriter::Build(SwfCompression compression) const {
  SwfBitWriter body;
  body.Append(EncodeRect(xmin_, xmax_, ymin_, ymax_));
  // The frame rate is stored as 8.8, so 24 fps is 6144.
  body.U16(static_cast<std::uint32_t>(std::lround(frame_rate_ * 256.0)) & 0xFFFF);
  body.U16(static_cast<std::uint32_t>(frame_count_.value_or(frames_)));
  body.Append(tags_);
  body.Append(Tag(0, {}));
  const Bytes rest = body.Take();

  Bytes out = {static_cast<std::uint8_t>(compression == SwfCompression::kNone   ? 'F'
                                         : compression == SwfCompression::kZlib ? 'C'
                                                                                : 'Z'),
               'W', 'S', static_cast<std::uint8_t>(version_)};
  // The length field always counts the uncompressed file: the body plus the 8 header bytes.
  const std::uint32_t length = static_cast<std::uint32_t>(rest.size() + 8);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  if (compression == SwfCompression::kNone) {
    out.insert(out.end(), rest.begin(), rest.end());
  } else if (compression == SwfCompression::kZlib) {
    const Bytes packed = ZlibCompress(rest);
    out.insert(out.end(), packed.begin(), packed.end());
  } else {
    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    if (lzma_alone_encoder(&strm, &options) != LZMA_OK) throw std::runtime_error("lzma encoder");
    // The buffer is one and a half times the input plus 1024 bytes; if that is not enough,
    // lzma_code does not return LZMA_STREAM_END and the throw below fires.
    Bytes packed(rest.size() + rest.size() / 2 + 1024);
    strm.next_in = rest.data();
    strm.avail_in = rest.size();
    strm.next_out = packed.data();
    strm.avail_out = packed.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    packed.resize(packed.size() - strm.avail_out);
    lzma_end(&strm);
    if (ret != LZMA_STREAM_END) throw std::runtime_error("lzma encode");
    // .lzma: 5 property bytes, 8 size bytes, data. ZWS: compressed size, properties, data.
    const std::uint32_t data_size = static_cast<std::uint32_t>(packed.size() - 13);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(data_size >> (8 * i)));
    out.insert(out.end(), packed.begin(), packed.begin() + 5);
    out.insert(out.end(), packed.begin() + 13, packed.end());
  }
  return out;
}

void SwfWriter::Save(const std::string& path, SwfCompression compression) const {
  const Bytes bytes = Build(compression);
  // The file is truncated, and a failed open or write leaves the stream failed and makes this
  // throw.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// --- helpers ---

Bytes EncodeTagHeader(std::uint16_t code, std::size_t length) {
  Bytes out;
  // The short form holds lengths 0..62, because 0x3F marks the long form. Code 9 with length 3
  // gives 0x0243, written as 43 02. Length 63 already takes the long form, with a 4-byte length.
  if (length < 63) {
    const std::uint16_t v = static_cast<std::uint16_t>((code << 6) | length);
    out = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
  } else {
    const std::uint16_t v = static_cast<std::uint16_t>((code << 6) | 0x3F);
    out = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  }
  return out;
}

Bytes EncodeRect(std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax) {
  // One width covers all four values, so 0..11000 uses 15 bits each, giving 5+60 bits padded to 9
  // bytes.
  const int bits = std::max({SignedBitsFor(xmin), SignedBitsFor(xmax), SignedBitsFor(ymin), SignedBitsFor(ymax)});
  SwfBitWriter w;
  w.Bits(bits, 5);
  w.Signed(xmin, bits);
  w.Signed(xmax, bits);
  w.Signed(ymin, bits);
  w.Signed(ymax, bits);
  return w.Take();
}

Bytes EncodeMatrix(const SwfMatrix& matrix) {
  SwfBitWriter w;
  WriteMatrix(w, matrix);
  return w.Take();
}

Bytes ZlibCompress(const Bytes& data) {
  // compressBound sizes the buffer for the worst case, and the buffer is then cut to the size
  // compress reports.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK)
    throw std::runtime_error("zlib compress");
  out.resize(size);
  return out;
}

}  // namespace gleam::test_support
