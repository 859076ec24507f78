#include "imaging/resample_kernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/bitmap.h"

namespace gleam::imaging {
namespace {

// Fixed-point weights: 20 fractional bits leave room in a 32-bit sum even for the
// renormalised weights at the borders (sum of magnitudes below 4 x 255 x 2^20).
constexpr int kPrecision = 20;
constexpr std::int32_t kHalf = 1 << (kPrecision - 1);
constexpr std::int64_t kOne = std::int64_t{1} << kPrecision;

double BSpline(double x) {
  x = std::fabs(x);
  if (x < 1.0) return (0.5 * x - 1.0) * x * x + 2.0 / 3.0;
  if (x < 2.0) {
    x = 2.0 - x;
    return x * x * x / 6.0;
  }
  return 0.0;
}

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

double Lanczos3(double x) {
  return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// For every target position: the first source position and the fixed-point weights of
// the `count` source positions from there on (padded to `stride` entries).
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<std::int32_t> weights;
  int stride = 0;
};

Taps ComputeTaps(int in_size, int out_size, KernelShape shape) {
  const double base_support = shape == KernelShape::kBSpline ? 2.0 : 3.0;
  const double scale = static_cast<double>(in_size) / out_size;
  const double filter_scale = std::max(scale, 1.0);
  const double support = base_support * filter_scale;
  Taps taps;
  taps.stride = static_cast<int>(std::ceil(support)) * 2 + 2;
  taps.first.resize(out_size);
  taps.count.resize(out_size);
  taps.weights.assign(static_cast<std::size_t>(out_size) * taps.stride, 0);
  std::vector<double> real(taps.stride);
  for (int x = 0; x < out_size; ++x) {
    const double center = (x + 0.5) * scale;
    const int lo = std::max(static_cast<int>(std::floor(center - support + 0.5)), 0);
    const int hi = std::min(static_cast<int>(std::floor(center + support + 0.5)), in_size);
    int count = std::min(std::max(hi - lo, 1), taps.stride);
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
      const double t = (lo + k - center + 0.5) / filter_scale;
      real[k] = shape == KernelShape::kBSpline ? BSpline(t) : Lanczos3(t);
      sum += real[k];
    }
    std::int32_t* weights = &taps.weights[static_cast<std::size_t>(x) * taps.stride];
    if (sum == 0.0) {  // cannot happen for these kernels; fall back to the nearest pixel
      count = 1;
      weights[0] = static_cast<std::int32_t>(kOne);
    } else {
      std::int64_t total = 0;
      int largest = 0;
      for (int k = 0; k < count; ++k) {
        weights[k] = static_cast<std::int32_t>(std::lround(real[k] / sum * static_cast<double>(kOne)));
        total += weights[k];
        if (weights[k] > weights[largest]) largest = k;
      }
      weights[largest] += static_cast<std::int32_t>(kOne - total);  // weights sum to exactly one
    }
    taps.first[x] = lo;
    taps.count[x] = count;
  }
  return taps;
}

inline std::uint8_t ClampToByte(std::int32_t sum) {
  const std::int32_t value = sum >> kPrecision;
  return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

template <int C>
void HorizontalPass(ConstPixelPlane source, PixelPlane target, const Taps& taps) {
  for (int y = 0; y < target.height; ++y) {
    const std::uint8_t* in = source.data + static_cast<std::size_t>(y) * source.stride;
    std::uint8_t* out = target.data + static_cast<std::size_t>(y) * target.stride;
    for (int x = 0; x < target.width; ++x, out += C) {
      const std::int32_t* weights = &taps.weights[static_cast<std::size_t>(x) * taps.stride];
      const std::uint8_t* p = in + static_cast<std::size_t>(taps.first[x]) * C;
      std::int32_t sum[C];
      for (int c = 0; c < C; ++c) sum[c] = kHalf;
      const int count = taps.count[x];
      for (int k = 0; k < count; ++k, p += C) {
        const std::int32_t w = weights[k];
        for (int c = 0; c < C; ++c) sum[c] += w * p[c];
      }
      for (int c = 0; c < C; ++c) out[c] = ClampToByte(sum[c]);
    }
  }
}

void VerticalPass(ConstPixelPlane source, PixelPlane target, int channels, const Taps& taps) {
  constexpr std::size_t kBlock = 2048;
  const std::size_t row_bytes = static_cast<std::size_t>(target.width) * channels;
  std::int32_t sums[kBlock];
  for (int y = 0; y < target.height; ++y) {
    const std::int32_t* weights = &taps.weights[static_cast<std::size_t>(y) * taps.stride];
    const int first = taps.first[y];
    const int count = taps.count[y];
    std::uint8_t* out = target.data + static_cast<std::size_t>(y) * target.stride;
    for (std::size_t begin = 0; begin < row_bytes; begin += kBlock) {
      const std::size_t n = std::min(kBlock, row_bytes - begin);
      std::fill(sums, sums + n, kHalf);
      for (int k = 0; k < count; ++k) {
        const std::uint8_t* in = source.data + static_cast<std::size_t>(first + k) * source.stride + begin;
        const std::int32_t w = weights[k];
        for (std::size_t i = 0; i < n; ++i) sums[i] += w * in[i];
      }
      for (std::size_t i = 0; i < n; ++i) out[begin + i] = ClampToByte(sums[i]);
    }
  }
}

void HorizontalPassAny(ConstPixelPlane source, PixelPlane target, int channels, const Taps& taps) {
  if (channels == 3) {
    HorizontalPass<3>(source, target, taps);
  } else if (channels == 4) {
    HorizontalPass<4>(source, target, taps);
  } else {
    HorizontalPass<1>(source, target, taps);
  }
}

void CopyPlane(ConstPixelPlane source, PixelPlane target, int channels) {
  const std::size_t row_bytes = static_cast<std::size_t>(source.width) * channels;
  for (int y = 0; y < source.height; ++y) {
    std::copy_n(source.data + y * source.stride, row_bytes, target.data + y * target.stride);
  }
}

}  // namespace

void ResampleFiltered(ConstPixelPlane source, PixelPlane target, int channels, KernelShape shape) {
  const bool horizontal = source.width != target.width;
  const bool vertical = source.height != target.height;
  if (!horizontal && !vertical) {
    CopyPlane(source, target, channels);
    return;
  }
  if (!horizontal) {
    VerticalPass(source, target, channels, ComputeTaps(source.height, target.height, shape));
    return;
  }
  const Taps horizontal_taps = ComputeTaps(source.width, target.width, shape);
  if (!vertical) {
    HorizontalPassAny(source, target, channels, horizontal_taps);
    return;
  }
  const Taps vertical_taps = ComputeTaps(source.height, target.height, shape);
  // The horizontal pass costs about twice the vertical one per tap; run the passes in the
  // order that does less work.
  const double h_taps = horizontal_taps.stride, v_taps = vertical_taps.stride;
  const double width_first =
      2.0 * source.height * target.width * h_taps + 1.0 * target.height * target.width * v_taps;
  const double height_first =
      1.0 * target.height * source.width * v_taps + 2.0 * target.height * target.width * h_taps;
  if (width_first <= height_first) {
    const std::size_t stride = static_cast<std::size_t>(target.width) * channels;
    std::vector<std::uint8_t> middle(stride * source.height);
    PixelPlane between{middle.data(), target.width, source.height, stride};
    HorizontalPassAny(source, between, channels, horizontal_taps);
    VerticalPass({middle.data(), target.width, source.height, stride}, target, channels, vertical_taps);
  } else {
    const std::size_t stride = static_cast<std::size_t>(source.width) * channels;
    std::vector<std::uint8_t> middle(stride * target.height);
    PixelPlane between{middle.data(), source.width, target.height, stride};
    VerticalPass(source, between, channels, vertical_taps);
    HorizontalPassAny({middle.data(), source.width, target.height, stride}, target, channels,
                      horizontal_taps);
  }
}

void ResampleNearest(ConstPixelPlane source, PixelPlane target, int bytes_per_pixel) {
  std::vector<std::size_t> column_offset(target.width);
  for (int x = 0; x < target.width; ++x) {
    const auto sx = (2 * static_cast<std::int64_t>(x) + 1) * source.width / (2 * std::int64_t{target.width});
    column_offset[x] = static_cast<std::size_t>(sx) * bytes_per_pixel;
  }
  for (int y = 0; y < target.height; ++y) {
    const auto sy =
        (2 * static_cast<std::int64_t>(y) + 1) * source.height / (2 * std::int64_t{target.height});
    const std::uint8_t* in = source.data + static_cast<std::size_t>(sy) * source.stride;
    std::uint8_t* out = target.data + static_cast<std::size_t>(y) * target.stride;
    for (int x = 0; x < target.width; ++x, out += bytes_per_pixel) {
      std::copy_n(in + column_offset[x], bytes_per_pixel, out);
    }
  }
}

}  // namespace gleam::imaging
