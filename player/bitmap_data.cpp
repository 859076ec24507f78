/*
 * Implements BitmapData operations over a row-major vector of premultiplied 0xAARRGGBB words.
 * Straight colours are written through Store, which forces alpha to 255 in an opaque bitmap and
 * then premultiplies; some operations instead write already-premultiplied words into pixels_
 * directly. Operations that take a source rectangle clip it against both bitmaps with ClipCopy and
 * read through SourcePixels. SourcePixels snapshots the pixels when source and destination are the
 * same object, so writes never feed back into later reads. The noise operations draw from the
 * seeded ParkMiller generator and PixelDissolve from a shift register, so the same seed always
 * yields the same pixels.
 */
#include "player/bitmap_data.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace gleam::player {
namespace {

constexpr std::uint32_t Alpha(std::uint32_t c) {
  return c >> 24;
}
constexpr std::uint32_t Red(std::uint32_t c) {
  return (c >> 16) & 0xFF;
}
constexpr std::uint32_t Green(std::uint32_t c) {
  return (c >> 8) & 0xFF;
}
constexpr std::uint32_t Blue(std::uint32_t c) {
  return c & 0xFF;
}
// No masking is done here, so callers must keep each channel within 0..255 or it spills into the
// next channel.
constexpr std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The channel of `c` that a single BitmapChannel bit names, and its shift.
int ChannelShift(std::uint32_t channel) {
  // Only a single channel bit maps to a shift. A combined mask such as red plus green gives -1.
  switch (channel) {
    case kChannelRed: return 16;
    case kChannelGreen: return 8;
    case kChannelBlue: return 0;
    case kChannelAlpha: return 24;
    default: return -1;
  }
}

// Edges are computed in long long so that x + width cannot overflow int. No overlap gives an empty
// rect. For example, {0,0,10,10} and {5,-3,10,6} give left 5, top 0, right 10, bottom 3, which is
// {5,0,5,3}.
PixelRect Intersect(PixelRect a, PixelRect b) {
  const long long left = std::max<long long>(a.x, b.x);
  const long long top = std::max<long long>(a.y, b.y);
  const long long right =
      std::min<long long>(static_cast<long long>(a.x) + a.width, static_cast<long long>(b.x) + b.width);
  const long long bottom =
      std::min<long long>(static_cast<long long>(a.y) + a.height, static_cast<long long>(b.y) + b.height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

// The source's pixels, copied first when source and destination are one bitmap.
class SourcePixels {
 public:
  // The copy is taken at construction, so the object must be built before the caller starts
  // writing. Reads assume x and y are inside the source.
  SourcePixels(const BitmapData& source, const BitmapData& dest) : source_(source) {
    if (&source == &dest) copy_ = source.pixels();
  }
  std::uint32_t Premultiplied(int x, int y) const {
    const std::size_t i =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(source_.width()) + static_cast<std::size_t>(x);
    return copy_.empty() ? source_.pixels()[i] : copy_[i];
  }
  std::uint32_t Straight(int x, int y) const { return Unpremultiply(Premultiplied(x, y)); }

 private:
  // Held by reference, so a SourcePixels must not outlive its source bitmap.
  const BitmapData& source_;
  std::vector<std::uint32_t> copy_;
};

// The minimal standard generator (Park and Miller), as BitmapData's noise draws its levels.
class ParkMiller {
 public:
  // Seed 5 starts at 5, seed -1 at 2, and seed 0 at 1. The state never reaches 0, so Next always
  // returns a value in 1 .. 2147483646.
  explicit ParkMiller(std::int32_t seed) {
    // Seeds below 1 count down from 1 (0 is 1, -1 is 2).
    long long s = seed > 0 ? seed : 1 - static_cast<long long>(seed);
    s %= kModulus;
    state_ = s == 0 ? 1 : s;
  }
  std::uint32_t Next() {
    // The product stays below 2^31 × 16807, which fits in long long.
    state_ = (state_ * 16807) % kModulus;
    return static_cast<std::uint32_t>(state_);
  }

 private:
  static constexpr long long kModulus = 2147483647;
  long long state_;
};

}  // namespace

// Before version 10, each side is capped at 2880. From version 10, each side is capped at 8191 and
// the area at 16777215. So 8191×2048 (16775168) is allowed, but 8191×2049 (16783359) is not.
bool BitmapSizeAllowed(int width, int height, int swf_version) {
  if (width <= 0 || height <= 0) return false;
  if (swf_version < 10) return width <= 2880 && height <= 2880;
  return width <= 8191 && height <= 8191 && static_cast<long long>(width) * height <= 16777215;
}

// Rounds to nearest. For 0x80FF0000, red becomes (255·128+127)/255 = 128, giving 0x80800000. Alpha
// 0 zeroes every colour channel.
std::uint32_t Premultiply(std::uint32_t argb) {
  const std::uint32_t a = Alpha(argb);
  if (a == 255) return argb;
  const auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return Argb(a, scale(Red(argb)), scale(Green(argb)), scale(Blue(argb)));
}

// The quotient is raised only when the remainder is strictly more than half, so a=2, c=1 gives 127
// (from 127.5). The clamp covers a colour channel larger than alpha.
std::uint32_t Unpremultiply(std::uint32_t premultiplied) {
  const std::uint32_t a = Alpha(premultiplied);
  if (a == 255) return premultiplied;
  if (a == 0) return 0;
  // Rounded to nearest, a half down.
  const auto scale = [a](std::uint32_t c) {
    const std::uint32_t n = c * 255;
    std::uint32_t q = n / a;
    if (2 * (n % a) > a) ++q;
    return std::min<std::uint32_t>(q, 255);
  };
  return Argb(a, scale(Red(premultiplied)), scale(Green(premultiplied)), scale(Blue(premultiplied)));
}

// The source rectangle is clipped to the source, and the destination point moves by the same
// amount. That destination is then clipped, and the source moves back to match. For source_rect
// {-2,0,10,10}, a source of 8×8, point (0,0) and a 5×5 destination, the result is source {0,0,3,5}
// placed at (2,0).
ClippedCopy ClipCopy(PixelRect source_rect, PixelRect source_bounds, int dest_x, int dest_y,
                     PixelRect dest_bounds) {
  PixelRect s = Intersect(source_rect, source_bounds);
  if (s.empty()) return {};
  const long long dx = static_cast<long long>(dest_x) + s.x - source_rect.x;
  const long long dy = static_cast<long long>(dest_y) + s.y - source_rect.y;
  // The destination rectangle, clipped, moves the source with it.
  const long long left = std::max<long long>(dx, dest_bounds.x);
  const long long top = std::max<long long>(dy, dest_bounds.y);
  const long long right =
      std::min<long long>(dx + s.width, static_cast<long long>(dest_bounds.x) + dest_bounds.width);
  const long long bottom =
      std::min<long long>(dy + s.height, static_cast<long long>(dest_bounds.y) + dest_bounds.height);
  if (right <= left || bottom <= top) return {};
  s.x += static_cast<int>(left - dx);
  s.y += static_cast<int>(top - dy);
  s.width = static_cast<int>(right - left);
  s.height = static_cast<int>(bottom - top);
  return {s, static_cast<int>(left), static_cast<int>(top)};
}

// Negative sizes become 0, giving an empty pixel vector. An opaque bitmap's fill gets alpha 255.
BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fill_argb)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), transparent_(transparent) {
  if (!transparent_) fill_argb |= 0xFF000000u;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                 Premultiply(fill_argb));
}

void BitmapData::Store(std::size_t index, std::uint32_t argb) {
  if (!transparent_) argb |= 0xFF000000u;
  pixels_[index] = Premultiply(argb);
}

// A point outside the bitmap reads as 0.
std::uint32_t BitmapData::GetPixel32(int x, int y) const {
  return Contains(x, y) ? Load(Index(x, y)) : 0;
}

std::uint32_t BitmapData::GetPixel(int x, int y) const {
  return GetPixel32(x, y) & 0xFFFFFF;
}

void BitmapData::SetPixel32(int x, int y, std::uint32_t argb) {
  if (Contains(x, y)) Store(Index(x, y), argb);
}

// The new RGB is stored as a straight colour under the pixel's existing alpha byte.
void BitmapData::SetPixel(int x, int y, std::uint32_t rgb) {
  if (!Contains(x, y)) return;
  const std::size_t i = Index(x, y);
  Store(i, (pixels_[i] & 0xFF000000u) | (rgb & 0xFFFFFF));
}

// The rectangle is clipped first, and one premultiplied word is computed and written to every
// pixel in it.
void BitmapData::FillRect(PixelRect rect, std::uint32_t argb) {
  const PixelRect r = Intersect(rect, bounds());
  if (!transparent_) argb |= 0xFF000000u;
  const std::uint32_t stored = Premultiply(argb);
  for (int y = r.y; y < r.y + r.height; ++y)
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(Index(r.x, y)), r.width, stored);
}

// Without an alpha source and without merge_alpha, source pixels replace destination pixels
// outright. Otherwise the source is composited over the destination.
void BitmapData::CopyPixels(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                            const BitmapData* alpha_source, int alpha_x, int alpha_y, bool merge_alpha) {
  const ClippedCopy c = ClipCopy(source_rect, source.bounds(), dest_x, dest_y, bounds());
  const SourcePixels from(source, *this);
  for (int y = 0; y < c.source.height; ++y) {
    for (int x = 0; x < c.source.width; ++x) {
      std::uint32_t p = from.Premultiplied(c.source.x + x, c.source.y + y);
      // An opaque source counts as alpha 255 whatever its stored alpha byte holds.
      if (!source.transparent_) p |= 0xFF000000u;
      if (alpha_source != nullptr) {
        // The alpha bitmap's point lines up with the rectangle's corner.
        const long long ax = static_cast<long long>(alpha_x) + c.source.x - source_rect.x + x;
        const long long ay = static_cast<long long>(alpha_y) + c.source.y - source_rect.y + y;
        const bool inside = ax >= 0 && ay >= 0 && ax < alpha_source->width() && ay < alpha_source->height();
        const std::uint32_t m =
            inside ? Alpha(alpha_source->premultiplied(static_cast<int>(ax), static_cast<int>(ay))) : 0;
        const auto scale = [m](std::uint32_t v) { return (v * m + 127) / 255; };
        p = Argb(scale(Alpha(p)), scale(Red(p)), scale(Green(p)), scale(Blue(p)));
      }
      std::uint32_t& d = pixels_[Index(c.dest_x + x, c.dest_y + y)];
      if (merge_alpha || alpha_source != nullptr) {
        // Source over destination, premultiplied.
        const std::uint32_t keep = 256 - Alpha(p);
        const auto over = [keep](std::uint32_t s, std::uint32_t under) {
          return std::min<std::uint32_t>(s + ((under * keep) >> 8), 255);
        };
        p = Argb(over(Alpha(p), Alpha(d)), over(Red(p), Red(d)), over(Green(p), Green(d)),
                 over(Blue(p), Blue(d)));
      }
      d = transparent_ ? p : (p | 0xFF000000u);
    }
  }
}

// The level is read from the straight source colour and written into the straight destination
// colour, which Store then premultiplies again. Writing alpha into an opaque bitmap does nothing.
void BitmapData::CopyChannel(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                             std::uint32_t source_channel, std::uint32_t dest_channel) {
  const int from_shift = ChannelShift(source_channel);
  const int to_shift = ChannelShift(dest_channel);
  // An unknown source channel reads as 0; an unknown destination leaves the pixels alone.
  if (to_shift < 0) return;
  if (to_shift == 24 && !transparent_) return;
  const ClippedCopy c = ClipCopy(source_rect, source.bounds(), dest_x, dest_y, bounds());
  const SourcePixels from(source, *this);
  for (int y = 0; y < c.source.height; ++y) {
    for (int x = 0; x < c.source.width; ++x) {
      std::uint32_t s = from.Straight(c.source.x + x, c.source.y + y);
      if (!source.transparent_) s |= 0xFF000000u;
      const std::uint32_t level = from_shift < 0 ? 0 : (s >> from_shift) & 0xFF;
      const std::size_t i = Index(c.dest_x + x, c.dest_y + y);
      const std::uint32_t d = Load(i);
      Store(i, (d & ~(0xFFu << to_shift)) | (level << to_shift));
    }
  }
}

// Each channel is floor(v·mult + add), clamped to 0..255. For example, v = 200, mult 0.5 and add
// 10.7 give 110.
void BitmapData::ApplyColorTransform(PixelRect rect, const ColorTransform& t) {
  const PixelRect r = Intersect(rect, bounds());
  const auto channel = [](std::uint32_t v, float mult, float add) {
    const double out = std::floor(static_cast<double>(v) * mult + add);
    return static_cast<std::uint32_t>(std::clamp(out, 0.0, 255.0));
  };
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      const std::size_t i = Index(x, y);
      const std::uint32_t c = Load(i);
      Store(i, Argb(channel(Alpha(c), t.mult_a, t.add_a), channel(Red(c), t.mult_r, t.add_r),
                    channel(Green(c), t.mult_g, t.add_g), channel(Blue(c), t.mult_b, t.add_b)));
    }
  }
}

// Pixels are compared as exact stored words, with four-way connectivity. The early return is
// needed: if the fill equals the target, filled pixels would still match and seeds would never run
// out.
void BitmapData::FloodFill(int x, int y, std::uint32_t argb) {
  if (!Contains(x, y)) return;
  if (!transparent_) argb |= 0xFF000000u;
  const std::uint32_t target = pixels_[Index(x, y)];
  const std::uint32_t fill = Premultiply(argb);
  if (target == fill) return;
  // Scan lines: each stacked seed fills its run and seeds the rows above and below, so the
  // stack holds at most a few entries per run, never one per pixel.
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (pixels_[Index(sx, sy)] != target) continue;
    int left = sx, right = sx;
    while (left > 0 && pixels_[Index(left - 1, sy)] == target) --left;
    while (right + 1 < width_ && pixels_[Index(right + 1, sy)] == target) ++right;
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(Index(left, sy)), right - left + 1, fill);
    // Only one seed is pushed per run of matching pixels on the row above and the row below,
    // within [left, right].
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height_) continue;
      bool in_run = false;
      for (int nx = left; nx <= right; ++nx) {
        const bool matches = pixels_[Index(nx, ny)] == target;
        if (matches && !in_run) seeds.emplace_back(nx, ny);
        in_run = matches;
      }
    }
  }
}

// Returns how many pixels passed. A failing pixel keeps its destination value unless copy_source
// is set. For example, mask 0xFF000000, threshold 0x80000000 and kLess pass only pixels whose
// alpha is below 0x80.
int BitmapData::Threshold(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                          ThresholdTest test, std::uint32_t threshold, std::uint32_t color,
                          std::uint32_t mask, bool copy_source) {
  const ClippedCopy c = ClipCopy(source_rect, source.bounds(), dest_x, dest_y, bounds());
  const SourcePixels from(source, *this);
  const std::uint32_t limit = threshold & mask;
  int passed = 0;
  for (int y = 0; y < c.source.height; ++y) {
    for (int x = 0; x < c.source.width; ++x) {
      // The test reads the stored (premultiplied) colour.
      std::uint32_t s = from.Premultiplied(c.source.x + x, c.source.y + y);
      if (!source.transparent_) s |= 0xFF000000u;
      const std::uint32_t v = s & mask;
      bool pass = false;
      switch (test) {
        case ThresholdTest::kLess: pass = v < limit; break;
        case ThresholdTest::kLessOrEqual: pass = v <= limit; break;
        case ThresholdTest::kGreater: pass = v > limit; break;
        case ThresholdTest::kGreaterOrEqual: pass = v >= limit; break;
        case ThresholdTest::kEqual: pass = v == limit; break;
        case ThresholdTest::kNotEqual: pass = v != limit; break;
      }
      const std::size_t i = Index(c.dest_x + x, c.dest_y + y);
      if (pass) {
        // The colour goes in as it is, alpha and all, even into an opaque bitmap.
        pixels_[i] = Premultiply(color);
        ++passed;
      } else if (copy_source) {
        pixels_[i] = from.Premultiplied(c.source.x + x, c.source.y + y);
      }
    }
  }
  return passed;
}

// If high is below low, the range is 1, so every level equals the clamped low. With 0..255, each
// level is Next() % 256. Per pixel, levels are drawn in the order red, green, blue, alpha. Gray
// draws one shared level and ignores the colour bits.
void BitmapData::Noise(std::int32_t seed, int low, int high, std::uint32_t channels, bool gray) {
  ParkMiller random(seed);
  low = std::clamp(low, 0, 255);
  high = std::clamp(high, 0, 255);
  const std::uint32_t range = high >= low ? static_cast<std::uint32_t>(high - low + 1) : 1;
  const auto level = [&] { return static_cast<std::uint32_t>(low) + random.Next() % range; };
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    std::uint32_t a = 255, r = 0, g = 0, b = 0;
    if (gray) {
      r = g = b = level();
    } else {
      if (channels & kChannelRed) r = level();
      if (channels & kChannelGreen) g = level();
      if (channels & kChannelBlue) b = level();
    }
    if ((channels & kChannelAlpha) && transparent_) a = level();
    // Opaque pixels go through Store, while other pixels are premultiplied by the truncating
    // formula below.
    if (a == 255) {
      Store(i, Argb(a, r, g, b));
    } else {
      // Noise premultiplies by truncating c * a / 256, not by rounding as other writes do.
      pixels_[i] = Argb(a, (r * a) >> 8, (g * a) >> 8, (b * a) >> 8);
    }
  }
}

namespace {

// Classic gradient noise over a lattice of 256 shuffled gradients, seeded.
class GradientNoise {
 public:
  // The permutation is shuffled with 255 draws. Then 256 more draws set unit gradients at angles
  // quantised to 65536 steps. The seed alone fixes both tables.
  explicit GradientNoise(std::int32_t seed) {
    ParkMiller random(seed);
    for (int i = 0; i < 256; ++i) permutation_[i] = i;
    for (int i = 255; i > 0; --i) std::swap(permutation_[i], permutation_[random.Next() % (i + 1)]);
    for (int i = 0; i < 256; ++i) {
      const double angle = (random.Next() % 65536) * (2 * 3.14159265358979323846 / 65536);
      gradients_[i][0] = std::cos(angle);
      gradients_[i][1] = std::sin(angle);
    }
  }
  // In about [-1, 1]; lattice coordinates wrap at `period` when stitching (0 = never).
  double At(double x, double y, int period_x, int period_y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    // With a period, a cell wraps into 0 .. period-1 before the 0..255 mask. So with period 4,
    // cell -1 becomes 3, and the edge cell's right neighbour wraps to 0, which makes the tiles
    // join.
    const auto cell = [](double v, int period) {
      long long c = static_cast<long long>(v);
      if (period > 0) c = ((c % period) + period) % period;
      return static_cast<int>(c & 255);
    };
    const int x0 = cell(fx, period_x), x1 = cell(fx + 1, period_x);
    const int y0 = cell(fy, period_y), y1 = cell(fy + 1, period_y);
    const auto dot = [&](int cx, int cy, double dx, double dy) {
      const auto& g = gradients_[permutation_[(permutation_[cx] + cy) & 255]];
      return g[0] * dx + g[1] * dy;
    };
    // This is the quintic curve 6t⁵ − 15t⁴ + 10t³, which is flat at both 0 and 1.
    const auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const double u = fade(tx), v = fade(ty);
    const double top = dot(x0, y0, tx, ty) + u * (dot(x1, y0, tx - 1, ty) - dot(x0, y0, tx, ty));
    const double bottom =
        dot(x0, y1, tx, ty - 1) + u * (dot(x1, y1, tx - 1, ty - 1) - dot(x0, y1, tx, ty - 1));
    return (top + v * (bottom - top)) * 1.41421356;
  }

 private:
  std::array<int, 256> permutation_{};
  std::array<std::array<double, 2>, 256> gradients_{};
};

}  // namespace

// Octaves are clamped to 0..32. With 0 octaves the total is 0, so every level, alpha included, is
// 0. Each octave halves the amplitude and doubles the frequency, and the sum is divided by the
// total amplitude. A fractal value v maps to (v+1)·127.5, so v = 0 gives 127; turbulence maps |n|
// to |n|·255.
void BitmapData::PerlinNoise(const PerlinOptions& o) {
  const int octaves = std::clamp(o.octaves, 0, 32);
  // One generator per channel, so the channels differ.
  std::vector<GradientNoise> noise;
  for (int c = 0; c < 4; ++c) noise.emplace_back(o.seed + c * 7919);
  const bool alpha = (o.channels & kChannelAlpha) && transparent_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      double sums[4] = {0, 0, 0, 0};
      // A base of 0 gives frequency 0, which makes the noise constant along that axis.
      double frequency_x = o.base_x != 0 ? 1.0 / std::fabs(o.base_x) : 0;
      double frequency_y = o.base_y != 0 ? 1.0 / std::fabs(o.base_y) : 0;
      double amplitude = 1, total = 0;
      for (int octave = 0; octave < octaves; ++octave) {
        // Octaves beyond the supplied offsets use offset 0.
        const double ox = octave < static_cast<int>(o.offsets.size()) ? o.offsets[octave].first : 0;
        const double oy = octave < static_cast<int>(o.offsets.size()) ? o.offsets[octave].second : 0;
        // The period is recomputed each octave as the frequency doubles. For a width of 100 and
        // base_x 50, it is 2, then 4, then 8.
        const int period_x = o.stitch ? std::max(1, static_cast<int>(std::lround(width_ * frequency_x))) : 0;
        const int period_y = o.stitch ? std::max(1, static_cast<int>(std::lround(height_ * frequency_y))) : 0;
        for (int c = 0; c < 4; ++c) {
          const double n = noise[c].At((x + ox) * frequency_x, (y + oy) * frequency_y, period_x, period_y);
          sums[c] += (o.fractal ? n : std::fabs(n)) * amplitude;
        }
        total += amplitude;
        amplitude *= 0.5;
        frequency_x *= 2;
        frequency_y *= 2;
      }
      const auto level = [&](int c) {
        const double v = total > 0 ? sums[c] / total : 0;
        const double scaled = o.fractal ? (v + 1) * 127.5 : v * 255;
        return static_cast<std::uint32_t>(std::clamp(scaled, 0.0, 255.0));
      };
      std::uint32_t r = 0, g = 0, b = 0;
      if (o.gray) {
        r = g = b = level(0);
      } else {
        if (o.channels & kChannelRed) r = level(0);
        if (o.channels & kChannelGreen) g = level(1);
        if (o.channels & kChannelBlue) b = level(2);
      }
      Store(Index(x, y), Argb(alpha ? level(3) : 255, r, g, b));
    }
  }
}

// Each straight channel either looks up its table or, when the table is empty, passes through
// shifted back into place. For example, red 0x40 gives 0x400000. The results are added rather than
// ORed, so a table entry may reach other channels. Store then premultiplies the sum.
void BitmapData::PaletteMap(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                            const Palette& red, const Palette& green, const Palette& blue,
                            const Palette& alpha) {
  const ClippedCopy c = ClipCopy(source_rect, source.bounds(), dest_x, dest_y, bounds());
  const SourcePixels from(source, *this);
  const auto pick = [](const Palette& table, std::uint32_t level, int shift) {
    return table ? (*table)[level] : (level << shift);
  };
  for (int y = 0; y < c.source.height; ++y) {
    for (int x = 0; x < c.source.width; ++x) {
      std::uint32_t s = from.Straight(c.source.x + x, c.source.y + y);
      if (!source.transparent_) s |= 0xFF000000u;
      const std::uint32_t out = pick(red, Red(s), 16) + pick(green, Green(s), 8) + pick(blue, Blue(s), 0) +
                                pick(alpha, Alpha(s), 24);
      Store(Index(c.dest_x + x, c.dest_y + y), out);
    }
  }
}

void BitmapData::Merge(const BitmapData& source, PixelRect source_rect, int dest_x, int dest_y,
                       std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
  const ClippedCopy c = ClipCopy(source_rect, source.bounds(), dest_x, dest_y, bounds());
  const SourcePixels from(source, *this);
  // The weight is capped at 256. A weight of 256 takes the source and 0 keeps the destination. For
  // s = 200, d = 100 and m = 128, the result is 150.
  const auto mix = [](std::uint32_t s, std::uint32_t d, std::uint32_t m) {
    m = std::min<std::uint32_t>(m, 256);
    return (s * m + d * (256 - m)) / 256;
  };
  for (int y = 0; y < c.source.height; ++y) {
    for (int x = 0; x < c.source.width; ++x) {
      std::uint32_t s = from.Straight(c.source.x + x, c.source.y + y);
      if (!source.transparent_) s |= 0xFF000000u;
      const std::size_t i = Index(c.dest_x + x, c.dest_y + y);
      const std::uint32_t d = Load(i);
      Store(i, Argb(mix(Alpha(s), Alpha(d), alpha), mix(Red(s), Red(d), red), mix(Green(s), Green(d), green),
                    mix(Blue(s), Blue(d), blue)));
    }
  }
}

// Rows are copied from a snapshot, so overlapping moves read old pixels. The strip uncovered by
// the scroll keeps its old content: with dx = 3, columns 0..2 are unchanged.
void BitmapData::Scroll(int dx, int dy) {
  const ClippedCopy c = ClipCopy(bounds(), bounds(), dx, dy, bounds());
  if (c.source.empty()) return;
  const std::vector<std::uint32_t> old = pixels_;
  for (int y = 0; y < c.source.height; ++y)
    std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(Index(c.source.x, c.source.y + y)), c.source.width,
                pixels_.begin() + static_cast<std::ptrdiff_t>(Index(c.dest_x, c.dest_y + y)));
}

// With find set, the result bounds the matching pixels; otherwise it bounds the non-matching ones.
// It is an empty rect when no pixel qualifies.
PixelRect BitmapData::ColorBounds(std::uint32_t mask, std::uint32_t color, bool find) const {
  // An opaque bitmap's alpha always takes part.
  if (!transparent_) {
    mask |= 0xFF000000u;
    color |= 0xFF000000u;
  }
  int left = width_, top = height_, right = -1, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // A mask of 0 matches every pixel.
      const bool match = mask == 0 || (Load(Index(x, y)) & mask) == color;
      if (match != find) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// When nothing is left after clipping, or count is negative, the seed is returned unchanged.
std::int32_t BitmapData::PixelDissolve(const BitmapData& source, PixelRect source_rect, int dest_x,
                                       int dest_y, std::int32_t seed, int count, std::uint32_t fill) {
  const ClippedCopy c = ClipCopy(source_rect, source.bounds(), dest_x, dest_y, bounds());
  const long long area = static_cast<long long>(c.source.width) * c.source.height;
  if (area <= 0 || count < 0) return seed;
  // A maximal-length Galois shift register over enough bits to number every pixel: its
  // states 1 .. 2^bits - 1 come round once each, so successive calls that pass the
  // returned seed on cover the rectangle without repeating a pixel.
  int bits = 2;
  while ((1LL << bits) - 1 < area) ++bits;
  static constexpr std::uint32_t kTaps[33] = {
      0,         0,         0x3,        0x6,        0xC,        0x14,      0x30,     0x60,      0xB8,
      0x110,     0x240,     0x500,      0xE08,      0x1C80,     0x3802,    0x6000,   0xD008,    0x12000,
      0x20400,   0x72000,   0x90000,    0x140000,   0x300000,   0x420000,  0xE10000, 0x1200000, 0x2000023,
      0x4000013, 0x9000000, 0x14000000, 0x20000029, 0x48000000, 0x80200003};
  const std::uint32_t period_mask = static_cast<std::uint32_t>((1ULL << bits) - 1);
  // Only the low bits of the seed are used. A result of 0 is replaced by 1, because a register in
  // state 0 would stay at 0.
  std::uint32_t state = static_cast<std::uint32_t>(seed) & period_mask;
  if (state == 0) state = 1;
  const SourcePixels from(source, *this);
  const bool same = &source == this;
  // count is capped at the area. A count of 0 still dissolves the seed's own pixel.
  count = static_cast<int>(std::min<long long>(count, area));
  const auto dissolve = [&](long long n) {
    const int x = static_cast<int>(n % c.source.width);
    const int y = static_cast<int>(n / c.source.width);
    const std::size_t i = Index(c.dest_x + x, c.dest_y + y);
    // When the source is this bitmap, the pixel gets the fill colour. Otherwise the source word is
    // copied, forced opaque unless both bitmaps are transparent.
    if (same) {
      Store(i, fill);
    } else {
      const std::uint32_t p = from.Premultiplied(c.source.x + x, c.source.y + y);
      pixels_[i] = transparent_ && source.transparent_ ? p : (p | 0xFF000000u);
    }
  };
  // The seed's own pixel goes first, so a call passing on the returned seed repeats the last
  // pixel of the call before: Flash dissolves count + 1 pixels, the first call count + 1 new.
  if (static_cast<long long>(state) - 1 < area) dissolve(static_cast<long long>(state) - 1);
  for (int done = 0; done < count;) {
    state = (state & 1) ? ((state >> 1) ^ kTaps[bits]) : (state >> 1);
    const long long n = static_cast<long long>(state) - 1;
    // States whose index falls beyond the area are skipped without counting.
    if (n >= area) continue;
    dissolve(n);
    ++done;
  }
  // The last state is returned for the caller to pass back as the next seed.
  return static_cast<std::int32_t>(state);
}

// Only opaque bitmaps change, and only their alpha byte is set; their colour bits stay as they
// are.
void BitmapData::KeepOpaque() {
  if (transparent_) return;
  for (std::uint32_t& p : pixels_) p |= 0xFF000000u;
}

// (at_x, at_y) is where this bitmap sits, and the point is moved into its pixels. Any point inside
// an opaque bitmap hits. In a transparent one, a hit needs the stored alpha to be at least the
// threshold.
bool BitmapData::HitTestPoint(int at_x, int at_y, std::int32_t alpha_threshold, int x, int y) const {
  const long long lx = static_cast<long long>(x) - at_x, ly = static_cast<long long>(y) - at_y;
  if (lx < 0 || ly < 0 || lx >= width_ || ly >= height_) return false;
  const int px = static_cast<int>(lx), py = static_cast<int>(ly);
  return !transparent_ || static_cast<std::int32_t>(Alpha(pixels_[Index(px, py)])) >= alpha_threshold;
}

bool BitmapData::HitTestRect(int at_x, int at_y, std::int32_t alpha_threshold, PixelRect rect) const {
  // The subtraction is clamped to the int range so that moving the rectangle cannot overflow
  // before Intersect clips it.
  const auto shift = [](int v, int by) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(v) - by, INT_MIN, INT_MAX));
  };
  const PixelRect r =
      Intersect({shift(rect.x, at_x), shift(rect.y, at_y), rect.width, rect.height}, bounds());
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (!transparent_ || static_cast<std::int32_t>(Alpha(pixels_[Index(x, y)])) >= alpha_threshold)
        return true;
  return false;
}

// Only the overlap of the two bitmaps is scanned. Each bitmap uses its own threshold, and an
// opaque bitmap always passes its side.
bool BitmapData::HitTestBitmap(int at_x, int at_y, std::int32_t alpha_threshold, const BitmapData& other,
                               int other_x, int other_y, std::int32_t other_threshold) const {
  // The other bitmap's corner in this one's pixels.
  const long long ox = static_cast<long long>(other_x) - at_x, oy = static_cast<long long>(other_y) - at_y;
  const long long left = std::max(0LL, ox), top = std::max(0LL, oy);
  const long long right = std::min<long long>(width_, ox + other.width_);
  const long long bottom = std::min<long long>(height_, oy + other.height_);
  for (long long y = top; y < bottom; ++y) {
    for (long long x = left; x < right; ++x) {
      const auto alpha = [](const BitmapData& b, long long px, long long py) {
        return static_cast<std::int32_t>(
            Alpha(b.pixels_[b.Index(static_cast<int>(px), static_cast<int>(py))]));
      };
      const bool a = !transparent_ || alpha(*this, x, y) >= alpha_threshold;
      const bool b = !other.transparent_ || alpha(other, x - ox, y - oy) >= other_threshold;
      if (a && b) return true;
    }
  }
  return false;
}

// Returns -3 for a width mismatch, -4 for a height mismatch and 0 for identical pixels. Otherwise
// it returns a difference bitmap.
std::variant<int, BitmapData> BitmapData::Compare(const BitmapData& other) const {
  if (width_ != other.width_) return -3;
  if (height_ != other.height_) return -4;
  BitmapData difference(width_, height_, true, 0);
  bool any = false;
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const std::uint32_t a = Load(i), b = other.Load(i);
    if (a == b) continue;
    any = true;
    // Where the RGB differs, the difference is per channel modulo 256 at alpha 255: red 0x10
    // against 0x30 gives 0xE0. Where only alpha differs, the pixel is white carrying the alpha
    // difference.
    if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) {
      difference.Store(
          i, Argb(255, (Red(a) - Red(b)) & 0xFF, (Green(a) - Green(b)) & 0xFF, (Blue(a) - Blue(b)) & 0xFF));
    } else {
      difference.Store(i, Argb((Alpha(a) - Alpha(b)) & 0xFF, 255, 255, 255));
    }
  }
  if (!any) return 0;
  return difference;
}

}  // namespace gleam::player
