#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gleam::imaging {

// Separable resampling of interleaved 8-bit pixels with `channels` bytes each. Used by
// Resample (3 channels) and by the icon writer (4 channels, alpha premultiplied).
enum class KernelShape { kBSpline, kLanczos3 };

struct PixelPlane {
  std::uint8_t* data;
  int width;
  int height;
  std::size_t stride;
};

struct ConstPixelPlane {
  const std::uint8_t* data;
  int width;
  int height;
  std::size_t stride;
};

void ResampleFiltered(ConstPixelPlane source, PixelPlane target, int channels, KernelShape shape);
void ResampleNearest(ConstPixelPlane source, PixelPlane target, int bytes_per_pixel);

}  // namespace gleam::imaging
