#include "imaging/resample_kernel.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Working memory reused from call to call on the same thread: fresh pages cost more than
// the filtering itself. Buffers above kKeptScratchBytes are released after use.
constexpr std::size_t kKeptScratchBytes = std::size_t{64} << 20;

class Scratch {
 public:
  explicit Scratch(int slot) : buffer_(Buffers()[slot]) {}
  ~Scratch() {
    if (buffer_.capacity() > kKeptScratchBytes) std::vector<std::uint8_t>().swap(buffer_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::uint8_t* Get(std::size_t bytes) {
    if (buffer_.size() < bytes) buffer_.resize(bytes);
    return buffer_.data();
  }

 private:
  static std::vector<std::uint8_t>* Buffers() {
    thread_local std::vector<std::uint8_t> buffers[3];
    return buffers;
  }
  std::vector<std::uint8_t>& buffer_;
};

// Swaps rows and columns of a plane of C-byte pixels, in tiles that stay in the cache.
template <int C>
void TransposeTiles(ConstPixelPlane source, PixelPlane target) {
  constexpr int kTile = 32;
  for (int y0 = 0; y0 < source.height; y0 += kTile) {
    const int y1 = std::min(y0 + kTile, source.height);
    for (int x0 = 0; x0 < source.width; x0 += kTile) {
      const int x1 = std::min(x0 + kTile, source.width);
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* in = source.data + static_cast<std::size_t>(y) * source.stride;
        for (int x = x0; x < x1; ++x) {
          std::memcpy(
              target.data + static_cast<std::size_t>(x) * target.stride + static_cast<std::size_t>(y) * C,
              in + static_cast<std::size_t>(x) * C, C);
        }
      }
    }
  }
}

void Transpose(ConstPixelPlane source, PixelPlane target, int channels) {
  if (channels == 3) {
    TransposeTiles<3>(source, target);
  } else if (channels == 4) {
    TransposeTiles<4>(source, target);
  } else {
    TransposeTiles<1>(source, target);
  }
}

// Built for AVX2 and for the baseline; the loader picks the one the processor runs.
__attribute__((target_clones("avx2", "default"))) void VerticalPass(ConstPixelPlane source, PixelPlane target,
                                                                    int channels, const Taps& taps) {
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

// Filters along rows. Rows and columns are swapped so that the filter runs down whole
// rows of memory at once (as the vertical pass does, which vectorises), then swapped back.
// The sums are the same as those of a direct row pass.
void HorizontalPassAny(ConstPixelPlane source, PixelPlane target, int channels, const Taps& taps) {
  const std::size_t turned_stride = static_cast<std::size_t>(source.height) * channels;
  Scratch turned_memory(0), filtered_memory(1);
  std::uint8_t* turned = turned_memory.Get(turned_stride * source.width);
  std::uint8_t* filtered = filtered_memory.Get(turned_stride * target.width);
  Transpose(source, {turned, source.height, source.width, turned_stride}, channels);
  VerticalPass({turned, source.height, source.width, turned_stride},
               {filtered, source.height, target.width, turned_stride}, channels, taps);
  Transpose({filtered, source.height, target.width, turned_stride}, target, channels);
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
  // Width first, through an 8-bit intermediate picture, as Pillow does: the results then
  // agree with Pillow's to the level.
  const std::size_t stride = static_cast<std::size_t>(target.width) * channels;
  Scratch middle_memory(2);
  std::uint8_t* middle = middle_memory.Get(stride * source.height);
  HorizontalPassAny(source, {middle, target.width, source.height, stride}, channels, horizontal_taps);
  VerticalPass({middle, target.width, source.height, stride}, target, channels, vertical_taps);
}

namespace {

// Halving a row of three-byte pixels: target pixel x is source pixel 2x + 1. Eight
// target pixels are gathered from 48 source bytes with byte shuffles; returns how many
// pixels it did (the rest is left to the plain loop).
__attribute__((target("ssse3"))) int HalveRowSsse3(const std::uint8_t* in, std::uint8_t* out, int count) {
  const __m128i from_a = _mm_setr_epi8(3, 4, 5, 9, 10, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i from_b = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, 0, 1, 5, 6, 7, 11, 12, 13, -1);
  const __m128i from_c = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
  const __m128i tail_c = _mm_setr_epi8(2, 3, 7, 8, 9, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const std::uint8_t* s = in + static_cast<std::size_t>(x) * 6;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i head = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, from_a), _mm_shuffle_epi8(b, from_b)),
                                      _mm_shuffle_epi8(c, from_c));
    std::uint8_t* d = out + static_cast<std::size_t>(x) * 3;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), head);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(c, tail_c));
  }
  return x;
}

// Doubling a row of three-byte pixels: target pixels 2x and 2x + 1 are source pixel x.
// Sixteen target pixels come from 24 source bytes; returns how many target pixels it did.
__attribute__((target("ssse3"))) int DoubleRowSsse3(const std::uint8_t* in, std::uint8_t* out,
                                                    int source_count) {
  const __m128i first = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6);
  const __m128i second = _mm_setr_epi8(0, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 5, 6, 7, 8, 9);
  const __m128i third = _mm_setr_epi8(9, 7, 8, 9, 10, 11, 12, 10, 11, 12, 13, 14, 15, 13, 14, 15);
  int x = 0;
  for (; x + 8 <= source_count; x += 8) {
    const std::uint8_t* s = in + static_cast<std::size_t>(x) * 3;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 7));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    std::uint8_t* d = out + static_cast<std::size_t>(x) * 6;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(a, first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(b, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_shuffle_epi8(c, third));
  }
  return 2 * x;
}

template <int B>
void NearestRows(ConstPixelPlane source, PixelPlane target) {
  std::vector<std::uint32_t> column_offset(target.width);
  for (int x = 0; x < target.width; ++x) {
    const auto sx = (2 * static_cast<std::int64_t>(x) + 1) * source.width / (2 * std::int64_t{target.width});
    column_offset[x] = static_cast<std::uint32_t>(sx * B);
  }
  // With three-byte pixels, four-byte moves are used (each overwritten by the next pixel's)
  // as long as neither the source read nor the target write can pass the row's end.
  int four_byte_count = 0;
  if constexpr (B == 3) {
    const std::uint32_t last_source_pixel = static_cast<std::uint32_t>(source.width - 1) * 3;
    while (four_byte_count + 1 < target.width && column_offset[four_byte_count] < last_source_pixel) {
      ++four_byte_count;
    }
  }
  const bool shuffles = B == 3 && __builtin_cpu_supports("ssse3");
  const bool halving = shuffles && source.width == 2 * target.width;
  const bool doubling = shuffles && target.width == 2 * source.width;
  const std::size_t row_bytes = static_cast<std::size_t>(target.width) * B;
  std::int64_t previous = -1;
  for (int y = 0; y < target.height; ++y) {
    const auto sy =
        (2 * static_cast<std::int64_t>(y) + 1) * source.height / (2 * std::int64_t{target.height});
    std::uint8_t* out = target.data + static_cast<std::size_t>(y) * target.stride;
    if (sy == previous) {  // an enlarged row repeats the one above it
      std::memcpy(out, out - target.stride, row_bytes);
      continue;
    }
    previous = sy;
    const std::uint8_t* in = source.data + static_cast<std::size_t>(sy) * source.stride;
    const std::uint32_t* offset = column_offset.data();
    int x = 0;
    if (B == 3 && halving) x = HalveRowSsse3(in, out, target.width);
    if (B == 3 && doubling) x = DoubleRowSsse3(in, out, source.width);
    for (; x < four_byte_count; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, in + offset[x], 4);
      std::memcpy(out + static_cast<std::size_t>(x) * 3, &pixel, 4);
    }
    for (; x < target.width; ++x) std::memcpy(out + static_cast<std::size_t>(x) * B, in + offset[x], B);
  }
}

}  // namespace

void ResampleNearest(ConstPixelPlane source, PixelPlane target, int bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 1: NearestRows<1>(source, target); break;
    case 3: NearestRows<3>(source, target); break;
    case 4: NearestRows<4>(source, target); break;
    default: throw ImagingError("Unsupported pixel size for resizing");
  }
}

}  // namespace gleam::imaging
