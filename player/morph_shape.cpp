/*
 * Computes the picture of a morph shape at a given ratio. ReadRecords decodes the start and end
 * edge streams into records with absolute pen positions. MorphAt walks the start records, pairs
 * each edge with the next edge of the end shape and blends their points. It re-encodes the result
 * through BitWriter as a DefineShape3 body with placeholder styles, parses that with ParseShape,
 * and then swaps in the blended bounds, fills and lines.
 */
#include "player/morph_shape.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "player/swf_reader.h"

namespace gleam::player {
namespace {

// One record of a SHAPE stream with absolute coordinates.
struct Record {
  bool edge = false;
  // Style change.
  bool has_move = false;
  std::int32_t move_x = 0, move_y = 0;
  std::optional<std::uint32_t> fill0, fill1, line;
  // Edge: control point (curves) and end point.
  bool curved = false;
  // Absolute coordinates. A straight edge gets its midpoint as control point, e.g. pen (0,0) to
  // (100,40) gives (50,20), so it blends evenly with a curve.
  std::int32_t cx = 0, cy = 0, x = 0, y = 0;
};

// Reads a style-less SHAPE record stream (no new style arrays) into absolute records.
std::vector<Record> ReadRecords(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  SwfReader reader(bytes.data(), bytes.size(), offset);
  std::vector<Record> records;
  if (bytes.empty()) return records;
  // Bit widths of the fill and line indices used by every style change below.
  const int fill_bits = static_cast<int>(reader.UB(4));
  const int line_bits = static_cast<int>(reader.UB(4));
  std::int32_t x = 0, y = 0;
  while (true) {
    if (records.size() > kMaxShapeEdges) reader.Fail("Morph shape has too many edges");
    Record r;
    if (reader.UB(1) == 0) {
      const std::uint32_t flags = reader.UB(5);
      if (flags == 0) break;
      if (flags & 0x10) reader.Fail("Morph shapes cannot change style arrays");
      if (flags & 0x01) {
        const int bits = static_cast<int>(reader.UB(5));
        r.has_move = true;
        // Moves are absolute and reset the pen; edges below add their deltas to it.
        x = r.move_x = reader.SB(bits);
        y = r.move_y = reader.SB(bits);
      }
      if (flags & 0x02) r.fill0 = reader.UB(fill_bits);
      if (flags & 0x04) r.fill1 = reader.UB(fill_bits);
      if (flags & 0x08) r.line = reader.UB(line_bits);
      records.push_back(r);
      continue;
    }
    r.edge = true;
    const bool straight = reader.UB(1);
    // The 4-bit field stores the width less 2, so edge values use 2 to 17 bits.
    const int bits = static_cast<int>(reader.UB(4)) + 2;
    auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); };
    if (straight) {
      std::int32_t dx = 0, dy = 0;
      // A general line has both deltas; otherwise the next bit picks vertical (dy only) or
      // horizontal (dx only).
      if (reader.UB(1)) {
        dx = reader.SB(bits);
        dy = reader.SB(bits);
      } else if (reader.UB(1)) {
        dy = reader.SB(bits);
      } else {
        dx = reader.SB(bits);
      }
      r.x = clamp(std::int64_t{x} + dx);
      r.y = clamp(std::int64_t{y} + dy);
      r.cx = (x + r.x) / 2;
      r.cy = (y + r.y) / 2;
    } else {
      r.curved = true;
      r.cx = clamp(std::int64_t{x} + reader.SB(bits));
      r.cy = clamp(std::int64_t{y} + reader.SB(bits));
      r.x = clamp(std::int64_t{r.cx} + reader.SB(bits));
      r.y = clamp(std::int64_t{r.cy} + reader.SB(bits));
    }
    x = r.x;
    y = r.y;
    records.push_back(r);
  }
  return records;
}

// Packs bits most significant first, the order in which SWF bit fields are read; Align pads a
// partial byte with zero bits.
class BitWriter {
 public:
  // Writes the low `count` bits of value, so a negative number cast to uint32 comes out in two's
  // complement: -3 in 4 bits is 1101.
  void Put(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1u));
      if (++used_ == 8) Flush();
    }
  }
  void Byte(std::uint8_t v) {
    Align();
    out_.push_back(v);
  }
  void Align() {
    if (used_ > 0) {
      current_ = static_cast<std::uint8_t>(current_ << (8 - used_));
      Flush();
    }
  }
  std::vector<std::uint8_t> Take() {
    Align();
    return std::move(out_);
  }

 private:
  void Flush() {
    out_.push_back(current_);
    current_ = 0;
    used_ = 0;
  }
  std::vector<std::uint8_t> out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// Bits to hold 0..count, so the highest style index fits: count 3 gives 2, count 4 gives 3, count
// 0 gives 0.
int BitsFor(std::uint64_t count) {
  int bits = 0;
  while (bits < 31 && (std::uint64_t{1} << bits) <= count) ++bits;
  return bits;
}

// Smallest two's complement width holding v: 5 needs 4 bits (-8..7), -4 needs 3 (-4..3); at most
// 32.
int SignedBits(std::int64_t v) {
  int bits = 1;
  while (bits < 32 && (v < -(std::int64_t{1} << (bits - 1)) || v >= (std::int64_t{1} << (bits - 1)))) ++bits;
  return bits;
}

// The bytes promote to int, so b - a may be negative; 0 to 255 at t 0.5 is 127.5, rounded to 128.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(a + (b - a) * t), 0L, 255L));
}
Rgba Mix(Rgba a, Rgba b, double t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)}; }
double Mix(double a, double b, double t) { return a + (b - a) * t; }
std::int32_t MixPoint(std::int32_t a, std::int32_t b, double t) { return static_cast<std::int32_t>(std::lround(a + (double(b) - a) * t)); }

// Kind, bitmap and modes come from the start style; stops blend only where both lists have one,
// and extra start stops stay as they are.
FillStyle MixFill(const FillStyle& a, const FillStyle& b, double t) {
  FillStyle f = a;
  f.colour = Mix(a.colour, b.colour, t);
  f.matrix = {Mix(a.matrix.a, b.matrix.a, t), Mix(a.matrix.b, b.matrix.b, t), Mix(a.matrix.c, b.matrix.c, t),
              Mix(a.matrix.d, b.matrix.d, t), Mix(a.matrix.tx, b.matrix.tx, t), Mix(a.matrix.ty, b.matrix.ty, t)};
  f.focal = Mix(a.focal, b.focal, t);
  for (std::size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
    f.stops[i].position = Mix(a.stops[i].position, b.stops[i].position, t);
    f.stops[i].colour = Mix(a.stops[i].colour, b.stops[i].colour, t);
  }
  return f;
}

// Writes a move or style change record.
void PutStyleChange(BitWriter& out, const Record& r, bool move, std::int32_t x, std::int32_t y, int fill_bits,
                    int line_bits) {
  std::uint32_t flags = (move ? 0x01 : 0) | (r.fill0 ? 0x02 : 0) | (r.fill1 ? 0x04 : 0) | (r.line ? 0x08 : 0);
  // All-zero flags would read back as the end record, so a change with nothing to write is left
  // out.
  if (flags == 0) return;
  out.Put(0, 1);
  out.Put(flags, 5);
  if (move) {
    const int bits = std::max(SignedBits(x), SignedBits(y));
    out.Put(static_cast<std::uint32_t>(bits), 5);
    out.Put(static_cast<std::uint32_t>(x), bits);
    out.Put(static_cast<std::uint32_t>(y), bits);
  }
  if (r.fill0) out.Put(*r.fill0, fill_bits);
  if (r.fill1) out.Put(*r.fill1, fill_bits);
  if (r.line) out.Put(*r.line, line_bits);
}

void PutEdge(BitWriter& out, bool curved, std::int64_t dcx, std::int64_t dcy, std::int64_t dx, std::int64_t dy) {
  out.Put(1, 1);
  if (curved) {
    // At least 2 bits, the format's minimum, and at most 17, the most the 4-bit field can state.
    const int bits = std::min(17, std::max({SignedBits(dcx), SignedBits(dcy), SignedBits(dx), SignedBits(dy), 2}));
    out.Put(0, 1);
    out.Put(static_cast<std::uint32_t>(bits - 2), 4);
    for (std::int64_t v : {dcx, dcy, dx, dy}) out.Put(static_cast<std::uint32_t>(v), bits);
  } else {
    const int bits = std::min(17, std::max({SignedBits(dx), SignedBits(dy), 2}));
    out.Put(1, 1);
    out.Put(static_cast<std::uint32_t>(bits - 2), 4);
    out.Put(1, 1);
    out.Put(static_cast<std::uint32_t>(dx), bits);
    out.Put(static_cast<std::uint32_t>(dy), bits);
  }
}

}  // namespace

Shape MorphAt(const MorphShapeCharacter& morph, double ratio) {
  const double t = std::clamp(ratio, 0.0, 1.0);
  const std::vector<Record> start = ReadRecords(morph.start_records, morph.start_offset);
  const std::vector<Record> end = ReadRecords(morph.end_records, morph.end_offset);

  // The shape at `t` is written as a DefineShape3 body with placeholder styles, read back by
  // the shape reader, and given the interpolated styles.
  const std::size_t fills = morph.start_fills.size(), lines = morph.start_lines.size();
  const int fill_bits = BitsFor(fills), line_bits = BitsFor(lines);
  BitWriter out;
  // A RECT with a zero bit count is five zero bits, one byte once padded; the real bounds are set
  // after parsing.
  out.Byte(0x00);  // empty bounds
  auto put_count = [&](std::size_t count) {
    // From 255 up, a count takes the 0xFF escape and a little-endian 16-bit value: 300 becomes FF
    // 2C 01.
    if (count >= 0xFF) {
      out.Byte(0xFF);
      out.Byte(static_cast<std::uint8_t>(count & 0xFF));
      out.Byte(static_cast<std::uint8_t>(count >> 8));
    } else {
      out.Byte(static_cast<std::uint8_t>(count));
    }
  };
  put_count(fills);
  // Placeholder fills are five zero bytes, a solid type and an RGBA colour; lines below are six, a
  // 16-bit width and an RGBA colour.
  for (std::size_t i = 0; i < fills; ++i)
    for (int k = 0; k < 5; ++k) out.Byte(0);
  put_count(lines);
  for (std::size_t i = 0; i < lines; ++i)
    for (int k = 0; k < 6; ++k) out.Byte(0);
  out.Put(static_cast<std::uint32_t>(fill_bits), 4);
  out.Put(static_cast<std::uint32_t>(line_bits), 4);

  std::size_t e = 0;
  std::int32_t ex = 0, ey = 0;   // pen of the end shape
  std::int32_t sx = 0, sy = 0;   // pen of the start shape
  std::int64_t px = 0, py = 0;   // pen of the written shape
  // Skips the end shape's style changes up to its next edge, taking any move they hold, and
  // reports whether one moved.
  auto consume_end_moves = [&]() -> bool {
    bool moved = false;
    while (e < end.size() && !end[e].edge) {
      if (end[e].has_move) {
        ex = end[e].move_x;
        ey = end[e].move_y;
        moved = true;
      }
      ++e;
    }
    return moved;
  };
  for (const Record& r : start) {
    if (!r.edge) {
      if (r.has_move) {
        sx = r.move_x;
        sy = r.move_y;
      }
      const bool end_moved = consume_end_moves();
      // The written pen moves when either shape moves: start staying at (0,0) and end moving to
      // (200,100) give (100,50) at t 0.5. The end's own style indices are never written.
      const bool move = r.has_move || end_moved;
      const std::int32_t x = MixPoint(sx, ex, t), y = MixPoint(sy, ey, t);
      PutStyleChange(out, r, move, x, y, fill_bits, line_bits);
      if (move) {
        px = x;
        py = y;
      }
      continue;
    }
    consume_end_moves();
    // Once the end shape runs out of edges, an edge pairs with itself and does not morph.
    const Record& other = e < end.size() ? end[e++] : r;
    // A straight edge paired with a curve is written as a curve; its midpoint control keeps the
    // straight end straight.
    const bool curved = r.curved || other.curved;
    const std::int32_t cx = MixPoint(r.cx, other.cx, t), cy = MixPoint(r.cy, other.cy, t);
    const std::int32_t x = MixPoint(r.x, other.x, t), y = MixPoint(r.y, other.y, t);
    // Deltas run from the written pen to freshly blended absolute points, so rounding never
    // accumulates along the path.
    if (curved)
      PutEdge(out, true, cx - px, cy - py, x - cx, y - cy);
    else
      PutEdge(out, false, 0, 0, x - px, y - py);
    px = x;
    py = y;
    sx = r.x;
    sy = r.y;
    ex = other.x;
    ey = other.y;
  }
  out.Put(0, 6);
  const std::vector<std::uint8_t> bytes = out.Take();
  SwfReader reader(bytes.data(), bytes.size(), morph.start_offset);
  Shape shape = ParseShape(reader, 3);
  shape.bounds = {MixPoint(morph.start_bounds.xmin, morph.end_bounds.xmin, t), MixPoint(morph.start_bounds.xmax, morph.end_bounds.xmax, t),
                  MixPoint(morph.start_bounds.ymin, morph.end_bounds.ymin, t), MixPoint(morph.start_bounds.ymax, morph.end_bounds.ymax, t)};
  // The placeholders give way to blended styles at the same indices; one missing from the end list
  // blends with itself.
  shape.fill_styles.clear();
  for (std::size_t i = 0; i < fills; ++i)
    shape.fill_styles.push_back(MixFill(morph.start_fills[i], i < morph.end_fills.size() ? morph.end_fills[i] : morph.start_fills[i], t));
  shape.line_styles.clear();
  for (std::size_t i = 0; i < lines; ++i) {
    const LineStyle& a = morph.start_lines[i];
    const LineStyle& b = i < morph.end_lines.size() ? morph.end_lines[i] : a;
    LineStyle l = a;
    l.width = static_cast<std::uint16_t>(std::lround(Mix(double(a.width), double(b.width), t)));
    l.colour = Mix(a.colour, b.colour, t);
    if (a.has_fill) l.fill = MixFill(a.fill, b.fill, t);
    shape.line_styles.push_back(l);
  }
  return shape;
}

}  // namespace gleam::player
