#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "player/geometry.h"
#include "player/shape.h"

namespace gleam::player {

class SwfReader;
struct PlaceCommand;

// Blend modes of PlaceObject3 (0 and 1 both mean normal).
enum class BlendMode : std::uint8_t {
  kNormal = 1,
  kLayer = 2,
  kMultiply = 3,
  kScreen = 4,
  kLighten = 5,
  kDarken = 6,
  kDifference = 7,
  kAdd = 8,
  kSubtract = 9,
  kInvert = 10,
  kAlpha = 11,
  kErase = 12,
  kOverlay = 13,
  kHardLight = 14,
};

enum class FilterKind : std::uint8_t {
  kDropShadow = 0,
  kBlur = 1,
  kGlow = 2,
  kBevel = 3,
  kGradientGlow = 4,
  kConvolution = 5,
  kColorMatrix = 6,
  kGradientBevel = 7,
};

// One entry of a PlaceObject3 filter list. Distances and blur sizes are stage pixels.
struct Filter {
  FilterKind kind = FilterKind::kBlur;
  double blur_x = 0.0, blur_y = 0.0;
  int passes = 1;
  // Drop shadow and glow: one colour. Bevel: the colour of the edges facing the light, then
  // of the edges facing away (movies store them in this order). Gradient filters: the ramp.
  std::vector<GradientStop> colours;
  double angle = 0.0;  // radians
  double distance = 0.0;
  double strength = 1.0;
  bool inner = false;
  bool knockout = false;
  bool composite_source = true;
  bool on_top = false;
  // Colour matrix: 4 rows of 5 (R, G, B, A, offset), offsets in colour levels.
  std::array<float, 20> colour_matrix{};
  // Convolution.
  int matrix_x = 0, matrix_y = 0;
  std::vector<float> kernel;
  float divisor = 1.f, bias = 0.f;
  Rgba default_colour{0, 0, 0, 0};
  bool clamp = true;
  bool preserve_alpha = false;
};

inline constexpr std::size_t kMaxFilters = 32;
inline constexpr int kMaxKernelSide = 15;

// Reads a FILTERLIST record.
std::vector<Filter> ParseFilterList(SwfReader& reader);

// Reads what PlaceObject3 stores after the clip depth: filters, blend mode, bitmap caching
// and visibility, as flagged in its second flag byte.
void ReadPlaceObject3Effects(SwfReader& reader, std::uint8_t flags3, PlaceCommand& place);

}  // namespace gleam::player
