/*
 * Turns the parameters of a flash.filters script object into the renderer's Filter. The class name
 * picks a branch, and each branch reads named parameters through the FilterParameters callbacks.
 * It clamps numbers to fixed ranges, treats NaN as the range's low end and turns degrees into
 * radians. Colour numbers become RGBA values. Class names with no branch give no filter.
 */
#include "player/filter_parameters.h"

#include <algorithm>
#include <cstdint>
#include <numbers>

namespace gleam::player {
namespace {

// The number is truncated through int64 into 32 bits, and the colour channels are taken from bits
// 16-23, 8-15 and 0-7: 0xFF8000 gives red 255, green 128, blue 0. `alpha == alpha` is false only
// for NaN, which becomes 0. An alpha of 0.5 rounds to 128.
Rgba ColorWithAlpha(double rgb, double alpha) {
  const auto c = static_cast<std::uint32_t>(static_cast<std::int64_t>(rgb));
  const double a = std::clamp(alpha == alpha ? alpha : 0.0, 0.0, 1.0);
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
          static_cast<std::uint8_t>(a * 255 + 0.5)};
}

// std::clamp would pass NaN through, so NaN is mapped to `low`.
double Clamped(double v, double low, double high) {
  return v == v ? std::clamp(v, low, high) : low;
}

void ReadBlur(Filter& f, const FilterParameters& p) {
  f.blur_x = Clamped(p.number("blurX"), 0, 255);
  f.blur_y = Clamped(p.number("blurY"), 0, 255);
  // quality becomes the pass count, truncated after clamping to 0..15.
  f.passes = static_cast<int>(Clamped(p.number("quality"), 0, 15));
}

void ReadOffset(Filter& f, const FilterParameters& p) {
  f.distance = Clamped(p.number("distance"), -1e4, 1e4);
  // Angles come in degrees: 45 becomes π/4 radians.
  f.angle = Clamped(p.number("angle"), -1e9, 1e9) * std::numbers::pi / 180;
  f.strength = Clamped(p.number("strength"), 0, 255);
  f.knockout = p.flag("knockout");
}

// "inner" and "full" set one flag each; any other type leaves both false.
void ReadType(Filter& f, const FilterParameters& p) {
  const std::string type = p.text("type");
  f.inner = type == "inner";
  f.on_top = type == "full";
}

}  // namespace

std::optional<Filter> FilterFromParameters(std::string_view name, const FilterParameters& p) {
  Filter f;
  if (name == "BlurFilter") {
    f.kind = FilterKind::kBlur;
    ReadBlur(f, p);
  } else if (name == "GlowFilter" || name == "DropShadowFilter") {
    f.kind = name == "GlowFilter" ? FilterKind::kGlow : FilterKind::kDropShadow;
    ReadBlur(f, p);
    // For drop shadows, ReadOffset below reads strength and knockout again, to the same values,
    // and adds distance and angle.
    f.strength = Clamped(p.number("strength"), 0, 255);
    f.knockout = p.flag("knockout");
    if (f.kind == FilterKind::kDropShadow) {
      ReadOffset(f, p);
      f.composite_source = !p.flag("hideObject");
    }
    f.inner = p.flag("inner");
    f.colours = {{0, ColorWithAlpha(p.number("color"), p.number("alpha"))}};
  } else if (name == "BevelFilter") {
    f.kind = FilterKind::kBevel;
    ReadBlur(f, p);
    ReadOffset(f, p);
    ReadType(f, p);
    // The highlight comes first and the shadow second, the order the Filter struct expects for
    // bevels.
    f.colours = {{0, ColorWithAlpha(p.number("highlightColor"), p.number("highlightAlpha"))},
                 {0, ColorWithAlpha(p.number("shadowColor"), p.number("shadowAlpha"))}};
  } else if (name == "GradientGlowFilter" || name == "GradientBevelFilter") {
    f.kind = name == "GradientGlowFilter" ? FilterKind::kGradientGlow : FilterKind::kGradientBevel;
    ReadBlur(f, p);
    ReadOffset(f, p);
    ReadType(f, p);
    // Each array is read up to 16 entries. The stop count follows `colors`; a missing ratio counts
    // as 0 and a missing alpha as 1. A ratio of 255 puts a stop at position 1.
    const std::vector<double> colors = p.numbers("colors", 16), alphas = p.numbers("alphas", 16),
                              ratios = p.numbers("ratios", 16);
    for (std::size_t i = 0; i < colors.size(); ++i)
      f.colours.push_back({Clamped(i < ratios.size() ? ratios[i] : 0, 0, 255) / 255,
                           ColorWithAlpha(colors[i], i < alphas.size() ? alphas[i] : 1)});
  } else if (name == "ColorMatrixFilter") {
    f.kind = FilterKind::kColorMatrix;
    // The matrix starts as the identity, so a shorter array replaces only the first entries. Five
    // numbers change only the red row.
    f.colour_matrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const std::vector<double> matrix = p.numbers("matrix", 20);
    for (std::size_t i = 0; i < matrix.size(); ++i) f.colour_matrix[i] = static_cast<float>(matrix[i]);
  } else if (name == "ConvolutionFilter") {
    f.kind = FilterKind::kConvolution;
    f.matrix_x = static_cast<int>(Clamped(p.number("matrixX"), 0, kMaxKernelSide));
    f.matrix_y = static_cast<int>(Clamped(p.number("matrixY"), 0, kMaxKernelSide));
    // Each side is clamped to 0..15, so the kernel holds at most 225 cells. Zero-filling it means
    // a short array leaves the remaining cells at 0.
    const std::size_t size = static_cast<std::size_t>(f.matrix_x * f.matrix_y);
    f.kernel.assign(size, 0.f);
    const std::vector<double> matrix = p.numbers("matrix", size);
    for (std::size_t i = 0; i < matrix.size(); ++i) f.kernel[i] = static_cast<float>(matrix[i]);
    f.divisor = static_cast<float>(p.number("divisor"));
    f.bias = static_cast<float>(p.number("bias"));
    f.preserve_alpha = p.flag("preserveAlpha");
    f.clamp = p.flag("clamp");
    f.default_colour = ColorWithAlpha(p.number("color"), p.number("alpha"));
  } else {
    return std::nullopt;
  }
  return f;
}

}  // namespace gleam::player
