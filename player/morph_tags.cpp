/*
 * Reads DefineMorphShape and DefineMorphShape2 tags into a MorphShapeCharacter. Each style is
 * stored as a start and end pair read side by side, and the settings both halves share, such as
 * kind, bitmap, caps and joins, are copied to both. The edge records are not decoded here: the
 * tag's end-edges offset splits the remaining bytes into a start and an end stream, kept raw for
 * MorphAt.
 */
#include <string>

#include "player/feature_tags.h"

namespace gleam::player {
namespace {

std::size_t StyleCount(SwfReader& reader) {
  std::size_t count = reader.U8();
  if (count == 0xFF) count = reader.U16();
  return count;
}

void ReadMorphGradient(SwfReader& reader, FillStyle& start, FillStyle& end) {
  const std::uint8_t header = reader.U8();
  // The top two bits pick the spread (1 reflect, 2 repeat, else pad), the next two the
  // interpolation, and the low four the stop count (0..15).
  const std::uint8_t spread = (header >> 6) & 0x03;
  start.spread = end.spread = spread == 1 ? SpreadMode::kReflect : spread == 2 ? SpreadMode::kRepeat : SpreadMode::kPad;
  start.interpolation = end.interpolation =
      ((header >> 4) & 0x03) == 1 ? InterpolationMode::kLinearRgb : InterpolationMode::kNormalRgb;
  const int count = header & 0x0F;
  // Each stop is a start ratio and colour followed by the end's; ratios 0..255 become 0..1, e.g.
  // 128 is about 0.502.
  for (int i = 0; i < count; ++i) {
    GradientStop a, b;
    a.position = reader.U8() / 255.0;
    a.colour = reader.RgbaColour();
    b.position = reader.U8() / 255.0;
    b.colour = reader.RgbaColour();
    start.stops.push_back(a);
    end.stops.push_back(b);
  }
}

std::pair<FillStyle, FillStyle> ReadMorphFill(SwfReader& reader) {
  FillStyle start, end;
  const std::uint8_t type = reader.U8();
  // 0x00 is solid, 0x10, 0x12 and 0x13 are linear, radial and focal gradients, and 0x40..0x43 are
  // bitmaps.
  switch (type) {
    case 0x00:
      start.colour = reader.RgbaColour();
      end.colour = reader.RgbaColour();
      break;
    case 0x10:
    case 0x12:
    case 0x13:
      start.kind = end.kind = type == 0x10   ? FillKind::kLinearGradient
                              : type == 0x12 ? FillKind::kRadialGradient
                                             : FillKind::kFocalGradient;
      start.matrix = reader.ReadMatrix();
      end.matrix = reader.ReadMatrix();
      ReadMorphGradient(reader, start, end);
      if (type == 0x13) {
        start.focal = std::clamp(reader.Fixed8(), -1.0, 1.0);
        end.focal = std::clamp(reader.Fixed8(), -1.0, 1.0);
      }
      break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      start.kind = end.kind = FillKind::kBitmap;
      start.bitmap_id = end.bitmap_id = reader.U16();
      start.matrix = reader.ReadMatrix();
      end.matrix = reader.ReadMatrix();
      // Of the bitmap types, 0x40 and 0x42 repeat, and 0x40 and 0x41 are smoothed.
      start.repeating = end.repeating = type == 0x40 || type == 0x42;
      start.smoothed = end.smoothed = type == 0x40 || type == 0x41;
      break;
    default:
      reader.Fail("Unknown morph fill style type " + std::to_string(type));
  }
  return {start, end};
}

std::pair<LineStyle, LineStyle> ReadMorphLine(SwfReader& reader, int version) {
  LineStyle start, end;
  start.width = reader.U16();
  end.width = reader.U16();
  // Version 2 adds packed flags before the colours; caps map 1 to none, 2 to square and anything
  // else to round.
  if (version >= 2) {
    auto cap = [](std::uint32_t v) { return v == 1 ? CapStyle::kNone : v == 2 ? CapStyle::kSquare : CapStyle::kRound; };
    start.start_cap = end.start_cap = cap(reader.UB(2));
    const std::uint32_t join = reader.UB(2);
    start.join = end.join = join == 1 ? JoinStyle::kBevel : join == 2 ? JoinStyle::kMiter : JoinStyle::kRound;
    const bool has_fill = reader.UB(1);
    start.no_hscale = end.no_hscale = reader.UB(1);
    start.no_vscale = end.no_vscale = reader.UB(1);
    reader.UB(1);
    reader.UB(5);
    reader.UB(1);
    start.end_cap = end.end_cap = cap(reader.UB(2));
    // The miter limit is present only for miter joins.
    if (start.join == JoinStyle::kMiter) start.miter_limit = end.miter_limit = reader.Fixed8();
    // A line with a fill takes its colours from the fill's colours and stores none of its own, so
    // the reader returns before them.
    if (has_fill) {
      auto [a, b] = ReadMorphFill(reader);
      start.has_fill = end.has_fill = true;
      start.colour = a.colour;
      end.colour = b.colour;
      start.fill = std::move(a);
      end.fill = std::move(b);
      return {start, end};
    }
  }
  start.colour = reader.RgbaColour();
  end.colour = reader.RgbaColour();
  return {start, end};
}

void DefineMorphVersion(TagContext& context, SwfReader& reader, int version) {
  const std::uint16_t id = reader.U16();
  MorphShapeCharacter morph;
  morph.start_bounds = reader.Rect();
  morph.end_bounds = reader.Rect();
  if (version >= 2) {
    reader.Rect();
    reader.Rect();
    reader.U8();  // stroke scaling flags
  }
  // The end edges' offset counts from the byte after this field, where the styles begin.
  const std::uint32_t end_offset = reader.U32();
  const std::size_t styles_start = reader.position();
  const std::size_t fill_count = StyleCount(reader);
  for (std::size_t i = 0; i < fill_count; ++i) {
    auto [a, b] = ReadMorphFill(reader);
    morph.start_fills.push_back(std::move(a));
    morph.end_fills.push_back(std::move(b));
  }
  const std::size_t line_count = StyleCount(reader);
  for (std::size_t i = 0; i < line_count; ++i) {
    auto [a, b] = ReadMorphLine(reader, version);
    morph.start_lines.push_back(std::move(a));
    morph.end_lines.push_back(std::move(b));
  }
  const std::size_t records_start = reader.position();
  // Example: styles at 30 with offset 50, records at 60 and 90 bytes left: the end edges start at
  // 80, so the start stream is 20 bytes and the end stream 70.
  const std::size_t end_start = styles_start + end_offset;
  const std::size_t total = records_start + reader.remaining();
  // An offset of zero, or one outside the records, leaves no valid split into two streams.
  if (end_offset == 0 || end_start < records_start || end_start > total) reader.Fail("Morph shape end edges lie outside the tag");
  const std::uint8_t* records = reader.current();
  morph.start_offset = reader.file_offset();
  morph.start_records.assign(records, records + (end_start - records_start));
  // Both offsets are file positions, used only to place error messages.
  morph.end_offset = reader.file_offset() + (end_start - records_start);
  morph.end_records.assign(records + (end_start - records_start), records + (total - records_start));
  reader.Skip(reader.remaining());
  context.movie.Define(id, std::move(morph));
}

}  // namespace

void DefineMorphShape1(TagContext& context, SwfReader& reader) { DefineMorphVersion(context, reader, 1); }
void DefineMorphShape2(TagContext& context, SwfReader& reader) { DefineMorphVersion(context, reader, 2); }

}  // namespace gleam::player
