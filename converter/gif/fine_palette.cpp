/*
 * Builds the Fine global palette and matches colours against it, all in Oklab. ColourCensus counts
 * every pixel into a 64-level-per-channel histogram and, until too many distinct colours appear,
 * into an exact hash table of 0xRRGGBB counts. ChooseFinePalette returns the exact colours when
 * they fit; otherwise it turns Cells() into weighted Oklab points, splits them by median cut and
 * moves the centres with Lloyd's rounds. PaletteMatcher serves both the refinement and later
 * mapping, searching entries in lightness order. Sort keys and tie rules keep results independent
 * of hash layout and search order.
 */
#include "converter/gif/fine_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace gleam::gif {

namespace {

// Six bits per channel: 64 levels each, 2^18 histogram cells.
constexpr int kCellBits = 6;
constexpr int kCellCount = 1 << (3 * kCellBits);
constexpr int kRefinements = 6;
// No 24-bit colour reaches this value, so it marks both a free hash slot and a run that has not
// started yet.
constexpr std::uint32_t kEmptyKey = 0xFFFFFFFFu;

int CellOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  constexpr int kShift = 8 - kCellBits;
  // Packs the top six bits of each channel as red, green, blue: (200, 100, 3) gives 50·4096 +
  // 25·64 + 0 = 206400.
  return (r >> kShift) << (2 * kCellBits) | (g >> kShift) << kCellBits | (b >> kShift);
}

struct Point {
  Oklab lab;
  double weight = 0;
};

float Axis(const Oklab& colour, int axis) {
  return axis == 0 ? colour.L : axis == 1 ? colour.a : colour.b;
}

// One box of the median cut: a run of points, its weighted mean and spread.
struct Box {
  std::size_t begin = 0;
  std::size_t end = 0;
  Oklab mean;
  double error = 0;  // weighted squared distance to the mean
  int widest_axis = 0;
};

Box MeasureBox(const std::vector<Point>& points, std::size_t begin, std::size_t end) {
  Box box{begin, end, {}, 0, 0};
  std::array<double, 3> sum{};
  std::array<double, 3> squares{};
  double weight = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const Point& point = points[i];
    for (int axis = 0; axis < 3; ++axis) {
      const double value = Axis(point.lab, axis);
      sum[axis] += point.weight * value;
      squares[axis] += point.weight * value * value;
    }
    weight += point.weight;
  }
  double widest = -1;
  for (int axis = 0; axis < 3; ++axis) {
    // Callers pass non-empty runs of points with positive weights, so this division is defined.
    const double mean = sum[axis] / weight;
    // The weighted sum of squares minus W·mean² is the weighted squared deviation along this axis;
    // rounding can push it just below zero, hence the clamp.
    const double spread = std::max(0.0, squares[axis] - weight * mean * mean);
    box.error += spread;
    if (spread > widest) {
      widest = spread;
      box.widest_axis = axis;
    }
  }
  box.mean = {static_cast<float>(sum[0] / weight), static_cast<float>(sum[1] / weight),
              static_cast<float>(sum[2] / weight)};
  return box;
}

// Cuts the box of largest error at the weighted median of its widest axis until there are
// `count` boxes or none can be cut.
std::vector<Oklab> MedianCut(std::vector<Point>& points, int count) {
  std::vector<Box> boxes{MeasureBox(points, 0, points.size())};
  while (static_cast<int>(boxes.size()) < count) {
    auto worst = boxes.end();
    for (auto box = boxes.begin(); box != boxes.end(); ++box) {
      // A box of one point, or with zero spread, cannot be split into two different means.
      if (box->end - box->begin < 2 || box->error <= 0) continue;
      if (worst == boxes.end() || box->error > worst->error) worst = box;
    }
    if (worst == boxes.end()) break;
    const Box cut = *worst;
    const int axis = cut.widest_axis;
    std::sort(points.begin() + static_cast<std::ptrdiff_t>(cut.begin),
              points.begin() + static_cast<std::ptrdiff_t>(cut.end), [axis](const Point& x, const Point& y) {
                const float u = Axis(x.lab, axis);
                const float v = Axis(y.lab, axis);
                if (u != v) return u < v;
                // Ties on the axis fall back to full L, a, b order, so the split, and with it the
                // palette, does not depend on the order the points arrived in.
                return std::tie(x.lab.L, x.lab.a, x.lab.b) < std::tie(y.lab.L, y.lab.a, y.lab.b);
              });
    double total = 0;
    for (std::size_t i = cut.begin; i < cut.end; ++i) total += points[i].weight;
    double below = 0;
    std::size_t middle = cut.begin + 1;
    // Stops at the first point where the lower part reaches half the total weight, and never goes
    // past the second-to-last point, so both halves keep a point. Weights 1, 1, 5 split as [1, 1 |
    // 5]; weights 5, 1, 1 split as [5 | 1, 1].
    for (std::size_t i = cut.begin; i + 1 < cut.end; ++i) {
      below += points[i].weight;
      middle = i + 1;
      if (below * 2 >= total) break;
    }
    *worst = MeasureBox(points, cut.begin, middle);
    boxes.push_back(MeasureBox(points, middle, cut.end));
  }
  std::vector<Oklab> centres;
  for (const Box& box : boxes) centres.push_back(box.mean);
  return centres;
}

// Lloyd's iterations over the weighted points: each centre moves to the mean of the points
// nearest to it (a centre left without points stays).
void Refine(const std::vector<Point>& points, std::vector<Oklab>& centres) {
  for (int round = 0; round < kRefinements; ++round) {
    // Rebuilt every round because the centres moved in the round before.
    const PaletteMatcher matcher(centres);
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (const Point& point : points) {
      auto& sum = sums[static_cast<std::size_t>(matcher.Nearest(point.lab))];
      sum[0] += point.weight * point.lab.L;
      sum[1] += point.weight * point.lab.a;
      sum[2] += point.weight * point.lab.b;
      sum[3] += point.weight;
    }
    for (std::size_t i = 0; i < centres.size(); ++i) {
      if (sums[i][3] <= 0) continue;
      centres[i] = {static_cast<float>(sums[i][0] / sums[i][3]), static_cast<float>(sums[i][1] / sums[i][3]),
                    static_cast<float>(sums[i][2] / sums[i][3])};
    }
  }
}

}  // namespace

ColourCensus::ColourCensus()
    : cells_(kCellCount), keys_(2 * kMaxDistinct, kEmptyKey), counts_(2 * kMaxDistinct) {}

void ColourCensus::Count(std::uint32_t colour, std::uint64_t count) {
  // A multiplicative hash in wrapping 32-bit arithmetic, shifted and masked to a slot; collisions
  // probe the following slots.
  std::size_t slot = (colour * 2654435761u >> 8) & (keys_.size() - 1);
  while (keys_[slot] != colour) {
    if (keys_[slot] == kEmptyKey) {
      // A new colour beyond kMaxDistinct switches the census to the histogram for good: the tables
      // are emptied, and Add no longer calls Count.
      if (distinct_ == kMaxDistinct) {
        overflowed_ = true;
        keys_ = {};
        counts_ = {};
        return;
      }
      keys_[slot] = colour;
      ++distinct_;
      break;
    }
    slot = (slot + 1) & (keys_.size() - 1);
  }
  counts_[slot] += count;
}

void ColourCensus::Add(const std::uint8_t* bgr, std::size_t pixels) {
  // A run of one colour costs a single table lookup, while the histogram still takes each pixel;
  // pixels A A B give Count(A, 2), then Count(B, 1).
  std::uint32_t run_colour = kEmptyKey;
  std::uint64_t run = 0;
  for (std::size_t i = 0; i < pixels; ++i, bgr += 3) {
    const std::uint8_t b = bgr[0];
    const std::uint8_t g = bgr[1];
    const std::uint8_t r = bgr[2];
    Sums& cell = cells_[static_cast<std::size_t>(CellOf(r, g, b))];
    ++cell.count;
    cell.r += r;
    cell.g += g;
    cell.b += b;
    const std::uint32_t colour = static_cast<std::uint32_t>(r) << 16 | g << 8 | b;
    if (colour == run_colour) {
      ++run;
      continue;
    }
    if (run > 0 && !overflowed_) Count(run_colour, run);
    run_colour = colour;
    run = 1;
  }
  // Flushes the last run.
  if (run > 0 && !overflowed_) Count(run_colour, run);
}

std::vector<std::uint32_t> ColourCensus::exact_colours() const {
  std::vector<std::uint32_t> colours;
  if (!exact()) return colours;
  for (std::uint32_t key : keys_) {
    if (key != kEmptyKey) colours.push_back(key);
  }
  std::sort(colours.begin(), colours.end());
  return colours;
}

std::vector<ColourCensus::Cell> ColourCensus::Cells() const {
  std::vector<Cell> cells;
  if (!overflowed_) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> colours;
    for (std::size_t slot = 0; slot < keys_.size(); ++slot) {
      if (keys_[slot] != kEmptyKey) colours.emplace_back(keys_[slot], counts_[slot]);
    }
    // Sorting by colour removes the hash-slot order, so the same census always yields the same
    // points.
    std::sort(colours.begin(), colours.end());
    for (const auto& [colour, count] : colours) {
      cells.push_back({{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                        static_cast<std::uint8_t>(colour)},
                       count});
    }
    return cells;
  }
  for (const Sums& sums : cells_) {
    if (sums.count == 0) continue;
    const auto mean = [&](std::uint64_t sum) {
      // Rounded mean: a red sum of 301 over 2 pixels gives (301 + 1) / 2 = 151.
      return static_cast<std::uint8_t>((sum + sums.count / 2) / sums.count);
    };
    cells.push_back({{mean(sums.r), mean(sums.g), mean(sums.b)}, sums.count});
  }
  return cells;
}

imaging::Palette ChooseFinePalette(const ColourCensus& census, int max_colours) {
  imaging::Palette palette;
  const std::vector<std::uint32_t> exact_colours = census.exact_colours();
  // A census that has not overflowed but holds more colours than max_colours still feeds its exact
  // colours, as points, to the median cut below.
  if (census.exact() && static_cast<int>(exact_colours.size()) <= max_colours) {
    for (std::uint32_t colour : exact_colours) {
      palette.push_back({static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                         static_cast<std::uint8_t>(colour)});
    }
    return palette;
  }
  std::vector<Point> points;
  for (const ColourCensus::Cell& cell : census.Cells())
    points.push_back({ToOklab(cell.mean), static_cast<double>(cell.count)});
  if (points.empty()) return palette;
  std::vector<Oklab> centres = MedianCut(points, max_colours);
  Refine(points, centres);
  for (const Oklab& centre : centres) {
    const imaging::Rgb colour = FromOklab(centre);
    // Centres that round to the same RGB are kept once, so the palette can be shorter than the
    // number of boxes.
    if (std::find(palette.begin(), palette.end(), colour) == palette.end()) palette.push_back(colour);
  }
  return palette;
}

PaletteMatcher::PaletteMatcher(const imaging::Palette& palette) {
  std::vector<Oklab> colours;
  for (const imaging::Rgb& colour : palette) colours.push_back(ToOklab(colour));
  *this = PaletteMatcher(std::move(colours));
}

PaletteMatcher::PaletteMatcher(std::vector<Oklab> colours) : labs_(std::move(colours)) {
  sorted_index_.resize(labs_.size());
  for (std::size_t i = 0; i < labs_.size(); ++i) sorted_index_[i] = static_cast<int>(i);
  // A stable sort keeps entries of equal lightness in palette order.
  std::stable_sort(sorted_index_.begin(), sorted_index_.end(),
                   [this](int x, int y) { return labs_[x].L < labs_[y].L; });
  for (int index : sorted_index_) sorted_.push_back(labs_[static_cast<std::size_t>(index)]);
}

PaletteMatcher::Match PaletteMatcher::Find(const Oklab& colour) const {
  Match match;
  float best = std::numeric_limits<float>::infinity();
  float runner_up = best;
  int best_index = -1;
  int second_index = -1;
  // Ties go to the lower palette index, so the search order does not decide them.
  const auto precedes = [](float d, int i, float other_d, int other_i) {
    // A negative other_i marks a slot still empty, which any candidate fills.
    return other_i < 0 || d < other_d || (d == other_d && i < other_i);
  };
  const auto consider = [&](int slot) {
    const float distance = SquaredDistance(colour, sorted_[static_cast<std::size_t>(slot)]);
    const int index = sorted_index_[static_cast<std::size_t>(slot)];
    if (precedes(distance, index, best, best_index)) {
      runner_up = best;
      second_index = best_index;
      best = distance;
      best_index = index;
    } else if (precedes(distance, index, runner_up, second_index)) {
      runner_up = distance;
      second_index = index;
    }
  };
  const int count = static_cast<int>(sorted_.size());
  // An empty palette returns the default Match, index 0.
  if (count == 0) return match;
  // The search starts at the first entry not darker than the colour and grows outward, taking
  // whichever neighbour is closer in lightness. With sorted L values 0.2, 0.5, 0.9 and a colour of
  // L 0.6, it starts at 0.9 but takes 0.5 first (gap 0.1 against 0.3).
  const int start = static_cast<int>(std::lower_bound(sorted_.begin(), sorted_.end(), colour.L,
                                                      [](const Oklab& x, float L) { return x.L < L; }) -
                                     sorted_.begin());
  int down = start - 1;
  int up = start;
  while (down >= 0 || up < count) {
    // 1e9 marks a side that is used up, so the other side is always taken.
    const float below = down >= 0 ? colour.L - sorted_[static_cast<std::size_t>(down)].L : 1e9f;
    const float above = up < count ? sorted_[static_cast<std::size_t>(up)].L - colour.L : 1e9f;
    const float step = std::min(below, above);
    // The stop treats the squared lightness gap as a lower bound on the distance of every entry
    // further out. It compares against the runner-up rather than the best, so searching goes on
    // until the second entry is settled too.
    if (step * step > runner_up) break;
    if (below <= above) {
      consider(down--);
    } else {
      consider(up++);
    }
  }
  match.nearest = best_index;
  match.second = second_index < 0 ? best_index : second_index;
  match.nearest_distance = best;
  return match;
}

}  // namespace gleam::gif
