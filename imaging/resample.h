#pragma once

#include "imaging/bitmap.h"

namespace gleam::imaging {

// The resampling filters offered for resizing, named after the interpolation list's
// choices: 0 "Smooth" = cubic B-spline, 1 "Sharpen" = Lanczos-3, 2 "Sawtooth" = none
// (nearest pixel, no filtering).
enum class ResampleFilter { rfBSpline, rfLanczos3, rfNone };

// The filter for an index of the interpolation list; throws ImagingError outside 0..2.
ResampleFilter FilterForInterpolationIndex(int index);

// Resizes `source` to width x height (each 1..kMaxBitmapSide). The filtered modes return a
// 24-bit bitmap (an indexed source is expanded first); rfNone keeps the source's format.
// Enlarging and reducing are both supported; the filter window is clipped at the borders
// and renormalised, so a flat picture stays flat.
Bitmap Resample(const Bitmap& source, int width, int height, ResampleFilter filter);

// The same into `target`, whose size is the size wanted; its memory is reused when it
// already has the resulting format (a working frame resized picture after picture).
// `target` must not be `source`.
void ResampleInto(const Bitmap& source, Bitmap& target, ResampleFilter filter);

}  // namespace gleam::imaging
