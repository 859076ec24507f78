/*
 * Builds a palette by Wu's method. Moments turns a histogram of 32 levels per channel into
 * cumulative sums of pixel count, of each channel and of squared values, so that the totals over
 * any box of the colour cube cost eight lookups. WuPalette starts from one box covering the whole
 * cube and repeatedly asks Cut to split the box with the largest variance at the plane that best
 * separates its colours. It stops at max_colours boxes or when no box can be split further, and
 * each non-empty box then contributes its mean colour.
 */
#include "imaging/wu_quantizer.h"

#include <cmath>
#include <vector>

namespace gleam::imaging {
namespace {

constexpr int kSide = 33;  // 32 levels per channel plus the zero border of the moments

// Flattens cube coordinates 0..32 on each axis into one index, with blue varying fastest.
inline int At(int r, int g, int b) {
  return (r * kSide + g) * kSide + b;
}

// Bounds are cell coordinates 0..32, and a box spans cells r0+1..r1 and likewise on the other
// axes. The whole cube is therefore {0, 32, 0, 32, 0, 32}, and volume() counts its cells.
struct Box {
  int r0, r1, g0, g1, b0, b1;  // exclusive lower, inclusive upper bounds
  int volume() const { return (r1 - r0) * (g1 - g0) * (b1 - b0); }
};

enum Axis { kRed, kGreen, kBlue };

// Holds five cumulative tables of kSide^3 entries. After construction, entry (r, g, b) is the sum
// over all cells whose coordinates are at most r, g and b, and every entry with a zero coordinate
// stays 0.
class Moments {
 public:
  explicit Moments(const Bitmap& picture)
      : weight_(kSide * kSide * kSide),
        red_(weight_.size()),
        green_(weight_.size()),
        blue_(weight_.size()),
        square_(weight_.size()) {
    for (int y = 0; y < picture.height(); ++y) {
      const std::uint8_t* p = picture.row(y);
      for (int x = 0; x < picture.width(); ++x, p += 3) {
        // Each channel keeps its top 5 bits, shifted up by one so coordinate 0 stays the border:
        // red 200 goes to cell (200 >> 3) + 1 = 26. Row bytes come in the order blue, green, red.
        const int i = At((p[2] >> 3) + 1, (p[1] >> 3) + 1, (p[0] >> 3) + 1);
        weight_[i] += 1;
        red_[i] += p[2];
        green_[i] += p[1];
        blue_[i] += p[0];
        // Squared sums are kept in double; the other moments are exact 64-bit integers.
        square_[i] += double(p[2]) * p[2] + double(p[1]) * p[1] + double(p[0]) * p[0];
      }
    }
    Accumulate();
  }

  // Sum of a moment over a box by inclusion-exclusion of its eight corners. For the whole cube
  // only m[32,32,32] among the corners is non-zero, so the result is the grand total.
  template <typename T>
  static T Volume(const Box& c, const std::vector<T>& m) {
    return m[At(c.r1, c.g1, c.b1)] - m[At(c.r1, c.g1, c.b0)] - m[At(c.r1, c.g0, c.b1)] +
           m[At(c.r1, c.g0, c.b0)] - m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] +
           m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
  }

  // The part of a box's moment below the lower face along `axis` (to be subtracted).
  template <typename T>
  static T Bottom(const Box& c, Axis axis, const std::vector<T>& m) {
    switch (axis) {
      case kRed:
        return -m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] + m[At(c.r0, c.g0, c.b1)] -
               m[At(c.r0, c.g0, c.b0)];
      case kGreen:
        return -m[At(c.r1, c.g0, c.b1)] + m[At(c.r1, c.g0, c.b0)] + m[At(c.r0, c.g0, c.b1)] -
               m[At(c.r0, c.g0, c.b0)];
      case kBlue:
        return -m[At(c.r1, c.g1, c.b0)] + m[At(c.r1, c.g0, c.b0)] + m[At(c.r0, c.g1, c.b0)] -
               m[At(c.r0, c.g0, c.b0)];
    }
    return 0;
  }

  // Together with Bottom, gives the moment of the part of the box from its lower bound up to
  // `position` along `axis`: Bottom supplies the terms at the lower face and Top those at the
  // plane `position`.
  template <typename T>
  static T Top(const Box& c, Axis axis, int position, const std::vector<T>& m) {
    switch (axis) {
      case kRed:
        return m[At(position, c.g1, c.b1)] - m[At(position, c.g1, c.b0)] - m[At(position, c.g0, c.b1)] +
               m[At(position, c.g0, c.b0)];
      case kGreen:
        return m[At(c.r1, position, c.b1)] - m[At(c.r1, position, c.b0)] - m[At(c.r0, position, c.b1)] +
               m[At(c.r0, position, c.b0)];
      case kBlue:
        return m[At(c.r1, c.g1, position)] - m[At(c.r1, c.g0, position)] - m[At(c.r0, c.g1, position)] +
               m[At(c.r0, c.g0, position)];
    }
    return 0;
  }

  // Sum of squared distances of the box's pixels from their mean, over all channels, computed as
  // the sum of squares minus |sum|^2 / count. An empty box scores 0.
  double Variance(const Box& c) const {
    const double r = static_cast<double>(Volume(c, red_));
    const double g = static_cast<double>(Volume(c, green_));
    const double b = static_cast<double>(Volume(c, blue_));
    const double w = static_cast<double>(Volume(c, weight_));
    if (w == 0) return 0;
    return Volume(c, square_) - (r * r + g * g + b * b) / w;
  }

  // Best cut position along `axis` and the score it reaches (-1 position: no cut).
  double Maximize(const Box& c, Axis axis, int first, int last, int& cut, std::int64_t whole_r,
                  std::int64_t whole_g, std::int64_t whole_b, std::int64_t whole_w) const {
    const std::int64_t base_r = Bottom(c, axis, red_), base_g = Bottom(c, axis, green_);
    const std::int64_t base_b = Bottom(c, axis, blue_), base_w = Bottom(c, axis, weight_);
    double best = 0.0;
    cut = -1;
    // Each i puts the cells up to i in the lower half and the rest in the upper one. The total sum
    // of squares is fixed, so making |S1|^2/w1 + |S2|^2/w2 largest makes the two halves' summed
    // variance smallest. Positions with an empty half are skipped, so when all of a box's pixels
    // lie in one slice along the axis, cut stays -1.
    for (int i = first; i < last; ++i) {
      const std::int64_t half_r = base_r + Top(c, axis, i, red_), half_g = base_g + Top(c, axis, i, green_);
      const std::int64_t half_b = base_b + Top(c, axis, i, blue_), half_w = base_w + Top(c, axis, i, weight_);
      if (half_w == 0) continue;
      const std::int64_t rest_w = whole_w - half_w;
      if (rest_w == 0) continue;
      double score = (double(half_r) * half_r + double(half_g) * half_g + double(half_b) * half_b) / half_w;
      const std::int64_t rest_r = whole_r - half_r, rest_g = whole_g - half_g, rest_b = whole_b - half_b;
      score += (double(rest_r) * rest_r + double(rest_g) * rest_g + double(rest_b) * rest_b) / rest_w;
      if (score > best) {
        best = score;
        cut = i;
      }
    }
    return best;
  }

  // Splits `first` in place along the best-scoring axis and moves the upper part into `second`; on
  // a tie, red wins over green and green over blue. Returns false and leaves `first` unchanged
  // when the chosen axis has no valid cut, which happens only when every axis scores 0.
  bool Cut(Box& first, Box& second) const {
    const std::int64_t whole_r = Volume(first, red_), whole_g = Volume(first, green_);
    const std::int64_t whole_b = Volume(first, blue_), whole_w = Volume(first, weight_);
    int cut_r, cut_g, cut_b;
    const double max_r =
        Maximize(first, kRed, first.r0 + 1, first.r1, cut_r, whole_r, whole_g, whole_b, whole_w);
    const double max_g =
        Maximize(first, kGreen, first.g0 + 1, first.g1, cut_g, whole_r, whole_g, whole_b, whole_w);
    const double max_b =
        Maximize(first, kBlue, first.b0 + 1, first.b1, cut_b, whole_r, whole_g, whole_b, whole_w);
    second = first;
    if (max_r >= max_g && max_r >= max_b) {
      if (cut_r < 0) return false;
      first.r1 = second.r0 = cut_r;
    } else if (max_g >= max_r && max_g >= max_b) {
      if (cut_g < 0) return false;
      first.g1 = second.g0 = cut_g;
    } else {
      if (cut_b < 0) return false;
      first.b1 = second.b0 = cut_b;
    }
    return true;
  }

  // Rounded mean, (sum + w/2) / w: a red sum of 301 over 2 pixels gives 151. An empty box gives a
  // default Rgb.
  Rgb Mean(const Box& c) const {
    const std::int64_t w = Volume(c, weight_);
    if (w == 0) return {};
    auto mean = [w](std::int64_t sum) { return static_cast<std::uint8_t>((sum + w / 2) / w); };
    return {mean(Volume(c, red_)), mean(Volume(c, green_)), mean(Volume(c, blue_))};
  }

  std::int64_t Weight(const Box& c) const { return Volume(c, weight_); }

 private:
  // Turns the histogram into cumulative moments: entry (r, g, b) sums every cell up to it.
  void Accumulate() {
    for (int r = 1; r < kSide; ++r) {
      // area_* hold sums over green up to g and blue up to b within the current red plane, and
      // line_* sum blue up to b within one green row. Adding the finished plane r - 1 at `below`
      // completes the three-dimensional prefix sum. Plane 0 and the g = 0 and b = 0 borders are
      // never written, so they stay 0.
      std::vector<std::int64_t> area_w(kSide), area_r(kSide), area_g(kSide), area_b(kSide);
      std::vector<double> area_s(kSide);
      for (int g = 1; g < kSide; ++g) {
        std::int64_t line_w = 0, line_r = 0, line_g = 0, line_b = 0;
        double line_s = 0;
        for (int b = 1; b < kSide; ++b) {
          const int i = At(r, g, b);
          line_w += weight_[i];
          line_r += red_[i];
          line_g += green_[i];
          line_b += blue_[i];
          line_s += square_[i];
          area_w[b] += line_w;
          area_r[b] += line_r;
          area_g[b] += line_g;
          area_b[b] += line_b;
          area_s[b] += line_s;
          const int below = At(r - 1, g, b);
          weight_[i] = weight_[below] + area_w[b];
          red_[i] = red_[below] + area_r[b];
          green_[i] = green_[below] + area_g[b];
          blue_[i] = blue_[below] + area_b[b];
          square_[i] = square_[below] + area_s[b];
        }
      }
    }
  }

  std::vector<std::int64_t> weight_, red_, green_, blue_;
  std::vector<double> square_;
};

}  // namespace

Palette WuPalette(const Bitmap& picture, int max_colours) {
  const Moments moments(picture);
  std::vector<Box> boxes(static_cast<std::size_t>(max_colours));
  std::vector<double> variance(boxes.size(), 0.0);
  // The first box spans the whole cube; boxes past `count` are placeholders that Cut overwrites.
  boxes[0] = {0, kSide - 1, 0, kSide - 1, 0, kSide - 1};
  int count = 1;
  int next = 0;
  while (count < max_colours) {
    if (moments.Cut(boxes[next], boxes[count])) {
      // A single-cell box cannot be split, so its variance is set to 0 to keep it from being
      // chosen.
      variance[next] = boxes[next].volume() > 1 ? moments.Variance(boxes[next]) : 0.0;
      variance[count] = boxes[count].volume() > 1 ? moments.Variance(boxes[count]) : 0.0;
      ++count;
    } else {
      // A box that cannot be cut is given variance 0, so the search below never picks it again.
      variance[next] = 0.0;
    }
    // The next box to split is the one with the largest variance. When every box has 0, no split
    // can help, and the loop ends with fewer than max_colours boxes.
    next = 0;
    double largest = variance[0];
    for (int i = 1; i < count; ++i) {
      if (variance[i] > largest) {
        largest = variance[i];
        next = i;
      }
    }
    if (largest <= 0.0) break;
  }
  Palette palette;
  for (int i = 0; i < count; ++i) {
    // Empty boxes get no entry, so the palette may hold fewer colours than boxes; an empty picture
    // yields one default colour.
    if (moments.Weight(boxes[i]) > 0) palette.push_back(moments.Mean(boxes[i]));
  }
  if (palette.empty()) palette.push_back({});
  return palette;
}

}  // namespace gleam::imaging
