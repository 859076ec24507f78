#pragma once

#include <cstdint>
#include <vector>

#include "player/shape.h"

namespace gleam::player {

// DefineMorphShape and DefineMorphShape2: a start and an end shape with paired styles and
// edges; PlaceObject's ratio (0..65535) picks the picture in between.
struct MorphShapeCharacter {
  TwipsRect start_bounds, end_bounds;
  std::vector<FillStyle> start_fills, end_fills;
  std::vector<LineStyle> start_lines, end_lines;
  // The edge records of both shapes, each as the body of a style-less SHAPE record.
  std::vector<std::uint8_t> start_records, end_records;
  std::size_t start_offset = 0, end_offset = 0;  // file offsets, for error messages
};

// The shape at `ratio` (0 = start, 1 = end). Throws SwfError on corrupt records.
Shape MorphAt(const MorphShapeCharacter& morph, double ratio);

}  // namespace gleam::player
