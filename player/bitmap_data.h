#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "player/geometry.h"

namespace gleam::player {

// A rectangle of whole pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Colour channels as BitmapData's channel arguments number them.
enum BitmapChannel : std::uint32_t {
  kChannelRed = 1,
  kChannelGreen = 2,
  kChannelBlue = 4,
  kChannelAlpha = 8
};

// The largest bitmap a movie may make: up to SWF 9 each side at most 2880 pixels; from
// SWF 10 each side at most 8191 and at most 16,777,215 pixels in all.
bool BitmapSizeAllowed(int width, int height, int swf_version);

// ARGB with straight alpha <-> premultiplied ARGB, rounded as Flash Player rounds them (a
// colour read back after a write may differ from it by a level where alpha is below 255).
std::uint32_t Premultiply(std::uint32_t argb);
std::uint32_t Unpremultiply(std::uint32_t premultiplied);

// The comparison of BitmapData.threshold.
enum class ThresholdTest { kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kEqual, kNotEqual };

// The result of BitmapData.compare: a code (-3 widths differ, -4 heights differ, 0 equal)
// or the bitmap of the differences.
class BitmapData;

// A bitmap as Flash's BitmapData keeps it: ARGB, 32 bits a pixel, premultiplied by alpha;
// an opaque bitmap has alpha 255 everywhere. Every operation clips its rectangles to the
// bitmaps it touches, so no argument reaches outside the pixels. Colours in and out are
// straight-alpha ARGB (0xAARRGGBB).
class BitmapData {
 public:
  // The caller checks the size against BitmapSizeAllowed first.
  BitmapData(int width, int height, bool transparent, std::uint32_t fill_argb);

  int width() const { return width_; }
  int height() const { return height_; }
  bool transparent() const { return transparent_; }
  PixelRect bounds() const { return {0, 0, width_, height_}; }
  // Premultiplied ARGB, row by row (for drawing).
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  // For whoever draws into the bitmap: premultiplied ARGB, width * height values. An opaque
  // bitmap keeps alpha 255; call KeepOpaque after writing.
  std::vector<std::uint32_t>& mutable_pixels() { return pixels_; }
  void KeepOpaque();
  std::uint32_t premultiplied(int x, int y) const { return pixels_[Index(x, y)]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Outside the bitmap GetPixel32 and GetPixel give 0 and the setters do nothing.
  std::uint32_t GetPixel32(int x, int y) const;
  std::uint32_t GetPixel(int x, int y) const;  // 0xRRGGBB
  void SetPixel32(int x, int y, std::uint32_t argb);
  // Sets red, green and blue, keeping the pixel's alpha.
  void SetPixel(int x, int y, std::uint32_t rgb);

  void FillRect(PixelRect rect, std::uint32_t argb);
  // Copies `source_rect` of `source` to (dest_x, dest_y). With `alpha_source`, the copied
  // pixels' alpha is multiplied by its alpha at `alpha_point` + the offset into the
  // rectangle. `merge_alpha` blends the copy over the pixels underneath.
  void CopyPixels(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                  const BitmapData* alpha_source, int alpha_x, int alpha_y, bool merge_alpha);
  // One channel of `source` into one channel here (channels are single BitmapChannel bits).
  void CopyChannel(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                   std::uint32_t source_channel, std::uint32_t dest_channel);
  void ApplyColorTransform(PixelRect rect, const ColorTransform& transform);
  // Fills the 4-connected area of pixels equal to the one at (x, y).
  void FloodFill(int x, int y, std::uint32_t argb);
  // Pixels of `source` whose stored (premultiplied) colour & mask passes the test against
  // threshold & mask become `color`; the rest are copied from the source as stored when
  // `copy_source` is set. Both go in unchanged, alpha and all, even into an opaque bitmap,
  // as Flash does. Returns how many pixels passed.
  int Threshold(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y, ThresholdTest test,
                std::uint32_t threshold, std::uint32_t color, std::uint32_t mask, bool copy_source);
  // Random levels in [low, high] for the chosen channels (Park-Miller numbers from `seed`);
  // `gray` puts one level in red, green and blue. Unchosen channels become 0, alpha 255.
  void Noise(std::int32_t seed, int low, int high, std::uint32_t channels, bool gray);
  // Perlin noise (fractal sum when `fractal`, turbulence otherwise) into the chosen channels.
  struct PerlinOptions {
    double base_x = 1, base_y = 1;
    int octaves = 1;
    std::int32_t seed = 0;
    bool stitch = false, fractal = false, gray = false;
    std::uint32_t channels = kChannelRed | kChannelGreen | kChannelBlue;
    std::vector<std::pair<double, double>> offsets;  // per octave
  };
  void PerlinNoise(const PerlinOptions& options);
  // Each channel of the source picks a colour from its table; the four picks are added.
  // An absent table passes its channel through.
  using Palette = std::optional<std::array<std::uint32_t, 256>>;
  void PaletteMap(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y, const Palette& red,
                  const Palette& green, const Palette& blue, const Palette& alpha);
  // Blends source into this bitmap per channel: (src * m + dest * (256 - m)) / 256.
  void Merge(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y, std::uint32_t red,
             std::uint32_t green, std::uint32_t blue, std::uint32_t alpha);
  // Moves the pixels by (dx, dy); uncovered pixels keep their old values.
  void Scroll(int dx, int dy);
  // The smallest rectangle around the pixels whose (colour & mask) is `color`, or when
  // `find` is false, is not. A mask of 0 matches every pixel.
  PixelRect ColorBounds(std::uint32_t mask, std::uint32_t color, bool find) const;
  // Copies `count` pixels of `source` (or `fill` where source is this bitmap) in a fixed
  // pseudo-random order that visits every pixel of the rectangle once; returns the seed
  // that continues the order.
  std::int32_t PixelDissolve(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                             std::int32_t seed, int count, std::uint32_t fill);
  // True where any pixel of `rect` (relative to this bitmap at `at`) has alpha >= threshold
  // (a threshold below 0 passes every pixel).
  bool HitTestRect(int at_x, int at_y, std::int32_t alpha_threshold, PixelRect rect) const;
  bool HitTestPoint(int at_x, int at_y, std::int32_t alpha_threshold, int x, int y) const;
  // Opaque pixels of both bitmaps placed at their points overlap (alpha at or above the
  // thresholds).
  bool HitTestBitmap(int at_x, int at_y, std::int32_t alpha_threshold, const BitmapData& other, int other_x,
                     int other_y, std::int32_t other_threshold) const;
  // 0 when equal, -3 / -4 when the widths / heights differ, or the bitmap of differences.
  std::variant<int, BitmapData> Compare(const BitmapData& other) const;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  // Stores a straight-alpha colour (alpha forced to 255 in an opaque bitmap).
  void Store(std::size_t index, std::uint32_t argb);
  // An opaque bitmap's pixels are read as stored (only threshold can put alpha there).
  std::uint32_t Load(std::size_t index) const {
    return transparent_ ? Unpremultiply(pixels_[index]) : pixels_[index];
  }

  int width_, height_;
  bool transparent_;
  std::vector<std::uint32_t> pixels_;
};

// Clips a copy of `source_rect` (in `source`) to (dest_x, dest_y) in `dest`: both
// rectangles shrink together until they lie inside their bitmaps.
struct ClippedCopy {
  PixelRect source;
  int dest_x = 0, dest_y = 0;
};
ClippedCopy ClipCopy(PixelRect source_rect, PixelRect source_bounds, int dest_x, int dest_y,
                     PixelRect dest_bounds);

}  // namespace gleam::player
