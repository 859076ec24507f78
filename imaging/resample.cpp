/*
 * Resizes a Bitmap either by picking the nearest pixel or through a B-spline or Lanczos-3 filter,
 * leaving the pixel work on raw planes to ResampleNearest and ResampleFiltered. ResampleInto
 * checks the size and the source, then chooses the path. Resample creates a target in the format
 * that path produces and calls it. 1-bit and 4-bit pictures, whose pixels share bytes, are handled
 * here with one index lookup per pixel.
 */
#include "imaging/resample.h"

#include <cstdint>

#include "imaging/resample_kernel.h"

namespace gleam::imaging {
namespace {

void CheckTargetSize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
    throw ImagingError("Cannot resize to " + std::to_string(width) + "x" + std::to_string(height));
  }
}

// Maps each target pixel centre to a source pixel: sx = (2x + 1) * sw / (2w), computed in 64-bit.
// Halving a width of 4 to 2 picks source columns 1 and 3; doubling 2 to 4 picks 0, 0, 1, 1.
Bitmap ResampleSubByteNearest(const Bitmap& source, int width, int height) {
  Bitmap result(width, height, source.format());
  result.palette() = source.palette();
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>((2 * std::int64_t{y} + 1) * source.height() / (2 * std::int64_t{height}));
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>((2 * std::int64_t{x} + 1) * source.width() / (2 * std::int64_t{width}));
      result.set_index(x, y, source.index(sx, sy));
    }
  }
  return result;
}

}  // namespace

ResampleFilter FilterForInterpolationIndex(int index) {
  switch (index) {
    case 0: return ResampleFilter::rfBSpline;
    case 1: return ResampleFilter::rfLanczos3;
    case 2: return ResampleFilter::rfNone;
    default: throw ImagingError("Unknown interpolation index " + std::to_string(index));
  }
}

void ResampleInto(const Bitmap& source, Bitmap& target, ResampleFilter filter) {
  const int width = target.width(), height = target.height();
  CheckTargetSize(width, height);
  if (source.empty()) throw ImagingError("Cannot resize an empty picture");
  // The target may be reallocated or overwritten while the source is still being read, so resizing
  // a picture into itself is refused.
  if (&source == &target) throw ImagingError("Cannot resize a picture into itself");
  if (filter == ResampleFilter::rfNone) {
    if (source.format() == PixelFormat::Indexed1 || source.format() == PixelFormat::Indexed4) {
      // This path always builds a new bitmap, so the target's memory is not reused here.
      target = ResampleSubByteNearest(source, width, height);
      return;
    }
    // The target's memory is kept only when its format already matches. The palette is copied so
    // that the copied indices keep their colours.
    if (target.format() != source.format()) target = Bitmap(width, height, source.format());
    target.palette() = source.palette();
    // Bgr24 moves three bytes per pixel; any other format that reaches this point moves one.
    const int bytes = source.format() == PixelFormat::Bgr24 ? 3 : 1;
    ResampleNearest({source.data(), source.width(), source.height(), source.stride()},
                    {target.data(), width, height, target.stride()}, bytes);
    return;
  }
  // Filtered output is always 24-bit. An indexed source is first expanded into a temporary, while
  // a Bgr24 source is read in place without a copy.
  const Bitmap colour = source.format() == PixelFormat::Bgr24 ? Bitmap() : ToBgr24(source);
  const Bitmap& input = source.format() == PixelFormat::Bgr24 ? source : colour;
  // A target that is not 24-bit is replaced by a new 24-bit one of the same size, and the palette
  // is cleared because the result uses no indices.
  if (target.format() != PixelFormat::Bgr24) target = Bitmap(width, height);
  target.palette().clear();
  ResampleFiltered({input.data(), input.width(), input.height(), input.stride()},
                   {target.data(), width, height, target.stride()}, 3,
                   filter == ResampleFilter::rfBSpline ? KernelShape::kBSpline : KernelShape::kLanczos3);
}

Bitmap Resample(const Bitmap& source, int width, int height, ResampleFilter filter) {
  CheckTargetSize(width, height);
  // The format is chosen to match what ResampleInto produces, so on most paths it keeps this
  // memory instead of replacing it.
  Bitmap result(width, height, filter == ResampleFilter::rfNone ? source.format() : PixelFormat::Bgr24);
  ResampleInto(source, result, filter);
  return result;
}

}  // namespace gleam::imaging
