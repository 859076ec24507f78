/*
 * Reads the binary filter list and the other effect fields of PlaceObject3 into Filter and
 * PlaceCommand values. Each filter record begins with a type byte that chooses its layout. Its
 * values are 16.16 or 8.8 fixed point, or raw 32-bit floats, followed by flag bits padded to a
 * byte. Ranges are clamped as they are read, and non-finite floats become zero.
 * ReadPlaceObject3Effects reads the optional fields in their stored order, each one only when its
 * flag bit is set.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "player/display_effects.h"
#include "player/swf_reader.h"
#include "player/timeline.h"

namespace gleam::player {
namespace {

// The 32 bits are reinterpreted as an IEEE float, not converted from an integer.
float Float(SwfReader& reader) { return std::bit_cast<float>(reader.U32()); }
// Signed 16.16 fixed point: 0x00018000 reads as 1.5.
double Fixed16(SwfReader& reader) { return static_cast<std::int32_t>(reader.U32()) / 65536.0; }

// Non-finite values from a hostile file would poison every pixel; they count as zero.
float Finite(float v) { return std::isfinite(v) ? v : 0.f; }

void ReadBlur(SwfReader& reader, Filter& filter) {
  filter.blur_x = std::clamp(Fixed16(reader), 0.0, 255.0);
  filter.blur_y = std::clamp(Fixed16(reader), 0.0, 255.0);
}

// The angle is kept as read, but distance is clamped to ±4096 and the 8.8 strength to 0..255.
void ReadAngleDistanceStrength(SwfReader& reader, Filter& filter) {
  filter.angle = Fixed16(reader);
  filter.distance = std::clamp(Fixed16(reader), -4096.0, 4096.0);
  filter.strength = std::clamp(reader.Fixed8(), 0.0, 255.0);
}

// The trailing flag bits shared by the shadow-like filters; `on_top` is present in bevels.
void ReadShadowFlags(SwfReader& reader, Filter& filter, bool with_on_top) {
  // The bits are read in stored order: inner, knockout, composite source. Bevel-style filters then
  // have an on-top bit and a 4-bit pass count; the others have a 5-bit count. Align drops the rest
  // of the byte.
  filter.inner = reader.UB(1);
  filter.knockout = reader.UB(1);
  filter.composite_source = reader.UB(1);
  if (with_on_top) {
    filter.on_top = reader.UB(1);
    filter.passes = static_cast<int>(reader.UB(4));
  } else {
    filter.passes = static_cast<int>(reader.UB(5));
  }
  reader.Align();
}

Filter ParseFilter(SwfReader& reader) {
  Filter filter;
  const std::uint8_t id = reader.U8();
  switch (id) {
    case 0:  // drop shadow
      filter.kind = FilterKind::kDropShadow;
      // In these layouts the colour comes before the blur values.
      filter.colours.push_back({0.0, reader.RgbaColour()});
      ReadBlur(reader, filter);
      ReadAngleDistanceStrength(reader, filter);
      ReadShadowFlags(reader, filter, false);
      break;
    case 1:  // blur
      filter.kind = FilterKind::kBlur;
      ReadBlur(reader, filter);
      // Five bits of pass count are followed by three unused bits.
      filter.passes = static_cast<int>(reader.UB(5));
      reader.UB(3);
      reader.Align();
      break;
    case 2:  // glow
      filter.kind = FilterKind::kGlow;
      filter.colours.push_back({0.0, reader.RgbaColour()});
      ReadBlur(reader, filter);
      filter.strength = std::clamp(reader.Fixed8(), 0.0, 255.0);
      ReadShadowFlags(reader, filter, false);
      break;
    case 3:  // bevel
      filter.kind = FilterKind::kBevel;
      filter.colours.push_back({0.0, reader.RgbaColour()});
      // The second stop's colour is the one for edges facing away from the light.
      filter.colours.push_back({1.0, reader.RgbaColour()});
      ReadBlur(reader, filter);
      ReadAngleDistanceStrength(reader, filter);
      ReadShadowFlags(reader, filter, true);
      break;
    case 4:    // gradient glow
    case 7: {  // gradient bevel
      filter.kind = id == 4 ? FilterKind::kGradientGlow : FilterKind::kGradientBevel;
      const std::uint8_t count = reader.U8();
      // The record stores all colours first and then all ratios, up to 255 stops; a ratio of 255
      // becomes position 1.0.
      filter.colours.resize(count);
      for (auto& stop : filter.colours) stop.colour = reader.RgbaColour();
      for (auto& stop : filter.colours) stop.position = reader.U8() / 255.0;
      ReadBlur(reader, filter);
      ReadAngleDistanceStrength(reader, filter);
      ReadShadowFlags(reader, filter, true);
      break;
    }
    case 5: {  // convolution
      filter.kind = FilterKind::kConvolution;
      filter.matrix_x = reader.U8();
      filter.matrix_y = reader.U8();
      filter.divisor = Finite(Float(reader));
      filter.bias = Finite(Float(reader));
      // Both sides are bytes, so there can be up to 65025 cells. They are checked against the
      // bytes left, 4 per cell, before any is read; a 3×3 kernel needs 36.
      const std::size_t cells = static_cast<std::size_t>(filter.matrix_x) * filter.matrix_y;
      if (cells * 4 > reader.remaining()) reader.Fail("Convolution matrix runs past the tag");
      for (std::size_t i = 0; i < cells; ++i) filter.kernel.push_back(Finite(Float(reader)));
      filter.default_colour = reader.RgbaColour();
      const std::uint8_t flags = reader.U8();
      // Bit 1 of the flag byte is clamp and bit 0 is preserve alpha.
      filter.clamp = flags & 0x02;
      filter.preserve_alpha = flags & 0x01;
      break;
    }
    case 6:  // colour matrix
      filter.kind = FilterKind::kColorMatrix;
      for (float& v : filter.colour_matrix) v = Finite(Float(reader));
      break;
    default:
      // Unknown type bytes are handed to reader.Fail, because their layout, and so where the next
      // record starts, is not known.
      reader.Fail("Unknown filter type " + std::to_string(id));
  }
  // Five-bit counts can reach 31; passes are kept within 0..15.
  filter.passes = std::clamp(filter.passes, 0, 15);
  return filter;
}

}  // namespace

std::vector<Filter> ParseFilterList(SwfReader& reader) {
  const std::uint8_t count = reader.U8();
  std::vector<Filter> filters;
  // Every record is parsed so the reader stays aligned with the tag, but only the first
  // kMaxFilters are kept.
  for (std::uint8_t i = 0; i < count; ++i) {
    Filter filter = ParseFilter(reader);
    if (filters.size() < kMaxFilters) filters.push_back(std::move(filter));
  }
  return filters;
}

void ReadPlaceObject3Effects(SwfReader& reader, std::uint8_t flags3, PlaceCommand& place) {
  // The fields are stored one after another, so they must be read in this bit order. Visibility is
  // read only if a byte is left, and the background colour only if four bytes are left.
  if (flags3 & 0x01) place.filters = ParseFilterList(reader);
  if (flags3 & 0x02) place.blend_mode = reader.U8();
  if (flags3 & 0x04) place.cache_as_bitmap = reader.U8() != 0;
  if ((flags3 & 0x20) && !reader.AtEnd()) place.visible = reader.U8() != 0;
  if ((flags3 & 0x40) && reader.remaining() >= 4) place.opaque_background = reader.RgbaColour();
}

}  // namespace gleam::player
