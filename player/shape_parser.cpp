/*
 * Parses DefineShape bodies into style arrays and drawable layers. ParseShape reads the bounds and
 * the first style arrays, then walks the shape records with a pen position and the current fill0,
 * fill1 and line indices. Each edge record becomes an Edge that GroupBuilder files under the fill
 * styles on its two sides and under its line style. A new-styles record finishes the current group
 * into a layer and starts another, whose 1-based indices count from past the styles already read.
 * Finish turns each fill's edges into contours through JoinEdges and keeps strokes in drawing
 * order.
 */
#include <algorithm>
#include <string>
#include <unordered_map>

#include "player/shape.h"
#include "player/swf_reader.h"

namespace gleam::player {
namespace {

// A directed edge from (x0, y0) to (x1, y1); cx and cy hold the control point and matter only when
// curved.
struct Edge {
  std::int32_t x0, y0;
  bool curved;
  std::int32_t cx, cy, x1, y1;
};

// Coordinates stay within +-2^30 twips, so sums of hostile deltas cannot overflow.
std::int32_t Offset(std::int32_t base, std::int32_t delta) {
  // The sum is formed in 64 bits, then clamped. For example, base 2^30 - 5 with delta 100 gives
  // 2^30.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{base} + delta, -(1 << 30), 1 << 30));
}

std::uint64_t PointKey(std::int32_t x, std::int32_t y) {
  // Puts x's bits in the high half and y's in the low half, so each point gets its own key and
  // negative values keep their two's complement bits.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

// Joins the directed edges of one fill style into contours, end point to start point.
std::vector<Contour> JoinEdges(const std::vector<Edge>& edges) {
  // A multimap, since several edges can start at the same point.
  std::unordered_multimap<std::uint64_t, std::size_t> by_start;
  by_start.reserve(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) by_start.emplace(PointKey(edges[i].x0, edges[i].y0), i);
  std::vector<bool> used(edges.size(), false);
  std::vector<Contour> contours;
  // Each unused edge starts a contour, which follows end point to start point until it returns to
  // its start (closed) or no unused edge starts where it ended (left open).
  for (std::size_t first = 0; first < edges.size(); ++first) {
    if (used[first]) continue;
    Contour contour;
    contour.start_x = edges[first].x0;
    contour.start_y = edges[first].y0;
    std::size_t current = first;
    while (true) {
      used[current] = true;
      const Edge& e = edges[current];
      contour.segments.push_back({e.curved, e.cx, e.cy, e.x1, e.y1});
      if (e.x1 == contour.start_x && e.y1 == contour.start_y) {
        contour.closed = true;
        break;
      }
      auto [begin, end] = by_start.equal_range(PointKey(e.x1, e.y1));
      std::size_t next = edges.size();
      // At a branch point the first unused edge in the bucket is taken. The multimap's order is
      // unspecified, so file order does not decide which edge comes next.
      for (auto it = begin; it != end; ++it) {
        if (!used[it->second]) {
          next = it->second;
          break;
        }
      }
      if (next == edges.size()) break;
      current = next;
    }
    contours.push_back(std::move(contour));
  }
  return contours;
}

// Collects the edges of one style group and turns them into a layer.
class GroupBuilder {
 public:
  // The bases are the positions in Shape's style arrays of this group's first fill and line style.
  // There is one edge list per fill style and one contour list per line style.
  GroupBuilder(std::size_t fill_base, std::size_t fill_count, std::size_t line_base, std::size_t line_count)
      : fill_base_(fill_base), line_base_(line_base), fill_edges_(fill_count), strokes_(line_count) {}

  void AddEdge(const Edge& e, std::uint32_t fill0, std::uint32_t fill1, std::uint32_t line, bool stroke_continues) {
    // Record indices are 1-based and 0 means none; an index past this group's styles is dropped.
    if (fill1 > 0 && fill1 <= fill_edges_.size()) fill_edges_[fill1 - 1].push_back(e);
    if (fill0 > 0 && fill0 <= fill_edges_.size()) {
      // On the fill0 side the edge is reversed: its ends swap and a curve keeps its control point,
      // so both sides wind the same way around their area.
      const std::int32_t cx = e.curved ? e.cx : 0, cy = e.curved ? e.cy : 0;
      fill_edges_[fill0 - 1].push_back({e.x1, e.y1, e.curved, cx, cy, e.x0, e.y0});
    }
    if (line > 0 && line <= strokes_.size()) {
      auto& contours = strokes_[line - 1];
      // A new stroke contour starts after a move or a line-style change, and on the style's first
      // edge.
      if (!stroke_continues || contours.empty() || contours.back().segments.empty()) {
        contours.push_back({e.x0, e.y0, {}, false});
      }
      contours.back().segments.push_back({e.curved, e.cx, e.cy, e.x1, e.y1});
    }
  }

  // Fill styles with no edges produce no FillPath. The stroke lists are moved out, and ParseShape
  // calls this once per builder before replacing it.
  ShapeLayer Finish() {
    ShapeLayer layer;
    for (std::size_t i = 0; i < fill_edges_.size(); ++i) {
      if (fill_edges_[i].empty()) continue;
      layer.fills.push_back({fill_base_ + i, JoinEdges(fill_edges_[i])});
    }
    for (std::size_t i = 0; i < strokes_.size(); ++i) {
      if (strokes_[i].empty()) continue;
      for (auto& c : strokes_[i]) {
        // Every stroke contour gets a segment as soon as it is created, so back() is valid here.
        const Segment& last = c.segments.back();
        c.closed = last.x == c.start_x && last.y == c.start_y;
      }
      layer.strokes.push_back({line_base_ + i, std::move(strokes_[i])});
    }
    return layer;
  }

 private:
  std::size_t fill_base_, line_base_;
  std::vector<std::vector<Edge>> fill_edges_;
  std::vector<std::vector<Contour>> strokes_;
};

std::size_t StyleCount(SwfReader& reader, int version) {
  std::size_t count = reader.U8();
  // The 0xFF escape to a 16-bit count applies only from DefineShape2 on; in version 1, 255 means
  // 255 styles.
  if (count == 0xFF && version >= 2) count = reader.U16();
  return count;
}

void ParseGradient(SwfReader& reader, int version, FillStyle& fill) {
  // Spread 3 and interpolation values other than 1 fall back to pad and normal RGB.
  const std::uint32_t spread = reader.UB(2);
  fill.spread = spread == 1 ? SpreadMode::kReflect : spread == 2 ? SpreadMode::kRepeat : SpreadMode::kPad;
  fill.interpolation = reader.UB(2) == 1 ? InterpolationMode::kLinearRgb : InterpolationMode::kNormalRgb;
  // The 4-bit count allows at most 15 stops, matching kMaxGradientStops. A ratio of 128 becomes a
  // position of 128 / 255, about 0.502.
  const std::uint32_t count = reader.UB(4);
  for (std::uint32_t i = 0; i < count; ++i) {
    GradientStop stop;
    stop.position = reader.U8() / 255.0;
    stop.colour = version >= 3 ? reader.RgbaColour() : reader.Rgb();
    fill.stops.push_back(stop);
  }
}

LineStyle ParseLineStyle(SwfReader& reader, int version) {
  LineStyle line;
  line.width = reader.U16();
  // Before DefineShape4 a line style is only a width and a colour.
  if (version < 4) {
    line.colour = version >= 3 ? reader.RgbaColour() : reader.Rgb();
    return line;
  }
  auto cap = [](std::uint32_t v) { return v == 1 ? CapStyle::kNone : v == 2 ? CapStyle::kSquare : CapStyle::kRound; };
  line.start_cap = cap(reader.UB(2));
  const std::uint32_t join = reader.UB(2);
  line.join = join == 1 ? JoinStyle::kBevel : join == 2 ? JoinStyle::kMiter : JoinStyle::kRound;
  line.has_fill = reader.UB(1);
  line.no_hscale = reader.UB(1);
  line.no_vscale = reader.UB(1);
  reader.UB(1);  // pixel hinting
  reader.UB(5);  // reserved
  reader.UB(1);  // no close
  line.end_cap = cap(reader.UB(2));
  // The miter limit is present only for miter joins; other joins keep the default of 3.0.
  if (line.join == JoinStyle::kMiter) line.miter_limit = reader.Fixed8();
  if (line.has_fill) {
    line.fill = ParseFillStyle(reader, version);
    // A filled line takes the fill's colour field, which a solid fill sets and other fill kinds
    // leave at its default.
    line.colour = line.fill.colour;
  } else {
    line.colour = reader.RgbaColour();
  }
  return line;
}

}  // namespace

// Dispatches on the type byte. Gradients read a matrix, then the gradient, then the focal point
// for type 0x13. Bitmaps read an id, then a matrix, and the two low bits set the flags: 0x40
// repeats and smooths, 0x41 clips and smooths, 0x42 repeats unsmoothed, and 0x43 clips unsmoothed.
FillStyle ParseFillStyle(SwfReader& reader, int version) {
  FillStyle fill;
  const std::uint8_t type = reader.U8();
  switch (type) {
    case 0x00:
      fill.kind = FillKind::kSolid;
      fill.colour = version >= 3 ? reader.RgbaColour() : reader.Rgb();
      break;
    case 0x10:
    case 0x12:
    case 0x13:
      fill.kind = type == 0x10   ? FillKind::kLinearGradient
                  : type == 0x12 ? FillKind::kRadialGradient
                                 : FillKind::kFocalGradient;
      fill.matrix = reader.ReadMatrix();
      ParseGradient(reader, version, fill);
      if (type == 0x13) fill.focal = std::clamp(reader.Fixed8(), -1.0, 1.0);
      break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      fill.kind = FillKind::kBitmap;
      fill.bitmap_id = reader.U16();
      fill.matrix = reader.ReadMatrix();
      fill.repeating = type == 0x40 || type == 0x42;
      fill.smoothed = type == 0x40 || type == 0x41;
      break;
    default:
      // An unknown type is reported through the reader, and the default solid fill is returned if
      // Fail comes back.
      reader.Fail("Unknown fill style type " + std::to_string(type));
  }
  return fill;
}

Shape ParseShape(SwfReader& reader, int version) {
  Shape shape;
  shape.bounds = reader.Rect();
  // DefineShape4 adds edge bounds, read and discarded, and a flags byte whose 0x04 bit selects
  // nonzero winding.
  if (version >= 4) {
    reader.Rect();  // edge bounds
    const std::uint8_t flags = reader.U8();
    shape.nonzero_winding = (flags & 0x04) != 0;
  }

  auto read_styles = [&]() {
    const std::size_t fill_count = StyleCount(reader, version);
    for (std::size_t i = 0; i < fill_count; ++i) shape.fill_styles.push_back(ParseFillStyle(reader, version));
    const std::size_t line_count = StyleCount(reader, version);
    for (std::size_t i = 0; i < line_count; ++i) shape.line_styles.push_back(ParseLineStyle(reader, version));
    return std::make_pair(fill_count, line_count);
  };
  // The bases are taken before the new styles are read. If the first group had 3 fill styles, a
  // later group's fill1 of 2 refers to shape.fill_styles[4].
  auto start_group = [&]() {
    const std::size_t fill_base = shape.fill_styles.size(), line_base = shape.line_styles.size();
    const auto [fills, lines] = read_styles();
    return GroupBuilder(fill_base, fills, line_base, lines);
  };

  GroupBuilder group = start_group();
  // These widths size the style indices in later style-change records, until a new-styles record
  // replaces them.
  int fill_bits = static_cast<int>(reader.UB(4));
  int line_bits = static_cast<int>(reader.UB(4));
  std::uint32_t fill0 = 0, fill1 = 0, line = 0;
  std::int32_t x = 0, y = 0;
  bool stroke_continues = false;
  std::size_t edges = 0;
  while (true) {
    // A record that starts with a 0 bit is a style change, and all five flags clear marks the end.
    if (reader.UB(1) == 0) {
      const std::uint32_t flags = reader.UB(5);
      if (flags == 0) break;
      // A move sets absolute coordinates and breaks stroke continuity.
      if (flags & 0x01) {
        const int bits = static_cast<int>(reader.UB(5));
        x = reader.SB(bits);
        y = reader.SB(bits);
        stroke_continues = false;
      }
      if (flags & 0x02) fill0 = reader.UB(fill_bits);
      if (flags & 0x04) fill1 = reader.UB(fill_bits);
      if (flags & 0x08) {
        line = reader.UB(line_bits);
        stroke_continues = false;
      }
      // Finishes the current layer, then reads new style arrays and index widths. All indices go
      // back to none until later records set them.
      if (flags & 0x10) {
        shape.layers.push_back(group.Finish());
        group = start_group();
        fill_bits = static_cast<int>(reader.UB(4));
        line_bits = static_cast<int>(reader.UB(4));
        fill0 = fill1 = line = 0;
        stroke_continues = false;
      }
      continue;
    }
    // The edge count runs across all style groups of the shape.
    if (++edges > kMaxShapeEdges) reader.Fail("Shape has too many edges");
    const bool straight = reader.UB(1);
    // The stored bit count is two less than the field width.
    const int bits = static_cast<int>(reader.UB(4)) + 2;
    // The edge starts as a zero-length edge at the pen. A horizontal or vertical line then
    // overwrites only one end coordinate.
    Edge e{x, y, false, 0, 0, x, y};
    if (straight) {
      const bool general = reader.UB(1);
      if (general) {
        e.x1 = Offset(x, reader.SB(bits));
        e.y1 = Offset(y, reader.SB(bits));
      } else if (reader.UB(1)) {
        e.y1 = Offset(y, reader.SB(bits));
      } else {
        e.x1 = Offset(x, reader.SB(bits));
      }
    } else {
      e.curved = true;
      e.cx = Offset(x, reader.SB(bits));
      e.cy = Offset(y, reader.SB(bits));
      // The anchor delta is relative to the control point, not to the edge's start.
      e.x1 = Offset(e.cx, reader.SB(bits));
      e.y1 = Offset(e.cy, reader.SB(bits));
    }
    group.AddEdge(e, fill0, fill1, line, stroke_continues);
    // Following edges extend the same stroke contour until a move or a line change.
    stroke_continues = true;
    x = e.x1;
    y = e.y1;
  }
  // The end record finishes the last group, so there is always one more layer than new-styles
  // records.
  shape.layers.push_back(group.Finish());
  return shape;
}

}  // namespace gleam::player
