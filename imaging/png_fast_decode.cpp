#include "imaging/png_fast_decode.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/read_limits.h"

namespace gleam::imaging {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool TypeIs(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One decompressor per thread: making one costs more than a small picture's inflation.
libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// The Paeth predictor, without branches (in noisy pictures they would be mispredicted half
// the time): ties go to left, then up, then up-left.
int Paeth(int left, int up, int up_left) {
  const int to_left = std::abs(up - up_left);
  const int to_up = std::abs(left - up_left);
  const int to_up_left = std::abs(left + up - 2 * up_left);
  const int nearer = to_up < to_left ? up : left;
  const int nearer_distance = std::min(to_left, to_up);
  return to_up_left < nearer_distance ? up_left : nearer;
}

// Writes a row of kStep-byte RGB(A) pixels as B, G, R.
template <int kStep>
void ToBgr(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels) {
  for (std::size_t x = 0; x < pixels; ++x, source += kStep, target += 3) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
  }
}

void AddRowAbove(std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= bytes; i += 16) {
    const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
  }
#endif
  for (; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
}

// Sub (1), Average (3) and Paeth (4) predict from the pixel to the left; it stays in
// registers, as reading back the bytes just written would wait on every store.
template <int kStep, int kFilter>
void UnfilterFromLeft(std::uint8_t* row, const std::uint8_t* previous, std::size_t pixels, std::uint8_t* target) {
  int left[kStep] = {};
  int up_left[kStep] = {};
  for (std::size_t x = 0; x < pixels; ++x, row += kStep, previous += kStep, target += 3) {
#pragma GCC unroll 4
    for (int c = 0; c < kStep; ++c) {
      const int up = previous[c];
      int predictor = left[c];
      if constexpr (kFilter == 3) predictor = (left[c] + up) >> 1;
      if constexpr (kFilter == 4) predictor = Paeth(left[c], up, up_left[c]);
      left[c] = (row[c] + predictor) & 0xFF;
      up_left[c] = up;
      row[c] = static_cast<std::uint8_t>(left[c]);
    }
    target[0] = static_cast<std::uint8_t>(left[2]);
    target[1] = static_cast<std::uint8_t>(left[1]);
    target[2] = static_cast<std::uint8_t>(left[0]);
  }
}

// Undoes one row's filter in place and writes its pixels as B, G, R to `target`; `previous`
// is the row above, already unfiltered (zeros for the first row). False for a filter type
// the format does not have.
template <int kStep>
bool Unfilter(int filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t pixels, std::uint8_t* target) {
  switch (filter) {
    case 0:
      ToBgr<kStep>(row, target, pixels);
      return true;
    case 1:
      UnfilterFromLeft<kStep, 1>(row, previous, pixels, target);
      return true;
    case 2:
      AddRowAbove(row, previous, pixels * kStep);
      ToBgr<kStep>(row, target, pixels);
      return true;
    case 3:
      UnfilterFromLeft<kStep, 3>(row, previous, pixels, target);
      return true;
    case 4:
      UnfilterFromLeft<kStep, 4>(row, previous, pixels, target);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Bitmap> DecodeCommonPng(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  std::uint32_t width = 0, height = 0;
  int step = 0;  // bytes per pixel: 3 for RGB, 4 for RGBA
  // Buffers kept by the thread: a sequence of pictures needs the same sizes again and again.
  thread_local std::vector<std::uint8_t> compressed;
  thread_local std::vector<std::uint8_t> filtered;
  compressed.clear();
  bool seen_header = false, idat_ended = false, seen_end = false;
  std::size_t position = 8;
  while (!seen_end) {
    if (bytes.size() - position < 12) return std::nullopt;
    const std::uint32_t length = BigEndian32(&bytes[position]);
    const std::uint8_t* type = &bytes[position + 4];
    if (length > kMaxChunkLength || length > bytes.size() - position - 12) return std::nullopt;
    const std::uint8_t* data = type + 4;
    const bool critical = (type[0] & 0x20) == 0;
    // Ancillary chunks are not used here (libpng also only warns about a damaged one).
    if (critical && libdeflate_crc32(0, type, length + 4) != BigEndian32(data + length)) return std::nullopt;
    if (!seen_header) {
      if (!TypeIs(type, "IHDR") || length != 13) return std::nullopt;
      width = BigEndian32(data);
      height = BigEndian32(data + 4);
      const int depth = data[8], colour = data[9];
      if (depth != 8 || (colour != 2 && colour != 6) || data[10] != 0 || data[11] != 0 || data[12] != 0)
        return std::nullopt;
      if (!AcceptableReadSize(width, height)) return std::nullopt;
      step = colour == 2 ? 3 : 4;
      seen_header = true;
    } else if (TypeIs(type, "IDAT")) {
      if (idat_ended) return std::nullopt;
      compressed.insert(compressed.end(), data, data + length);
    } else {
      if (!compressed.empty()) idat_ended = true;
      if (TypeIs(type, "IEND")) {
        seen_end = true;
      } else if (TypeIs(type, "IHDR") || (critical && !TypeIs(type, "PLTE"))) {
        return std::nullopt;
      }
    }
    position += std::size_t{12} + length;
  }
  if (compressed.empty()) return std::nullopt;

  const std::size_t row_bytes = static_cast<std::size_t>(width) * step;
  const std::size_t filtered_size = (row_bytes + 1) * height;
  if (filtered.size() < filtered_size) filtered.resize(filtered_size);
  std::size_t produced = 0;
  if (libdeflate_zlib_decompress(ThreadDecompressor(), compressed.data(), compressed.size(), filtered.data(),
                                 filtered_size, &produced) != LIBDEFLATE_SUCCESS ||
      produced != filtered_size) {
    return std::nullopt;
  }

  Bitmap picture(static_cast<int>(width), static_cast<int>(height));
  const std::vector<std::uint8_t> zero_row(row_bytes, 0);
  const std::uint8_t* previous = zero_row.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = filtered.data() + (row_bytes + 1) * y;
    std::uint8_t* target = picture.row(static_cast<int>(y));
    const bool known = step == 3 ? Unfilter<3>(row[0], row + 1, previous, width, target)
                                 : Unfilter<4>(row[0], row + 1, previous, width, target);
    if (!known) return std::nullopt;
    previous = row + 1;
  }
  return picture;
}

}  // namespace gleam::imaging
