#include "converter/gif/fine_palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace gleam::gif {
namespace {

// Three tight clusters of colours far apart; `spread` levels either side of each centre per
// channel. A spread of 3 gives about 1,000 distinct colours (counted one by one), a spread
// of 20 more than the census counts one by one (about 200,000), so its histogram decides.
TEST(FinePalette, EveryColourOfEveryClusterHasANearEntry) {
  const imaging::Rgb centres[] = {{40, 40, 200}, {220, 200, 30}, {128, 128, 128}};
  for (int spread : {3, 20}) {
    SCOPED_TRACE(spread);
    ColourCensus census;
    std::vector<std::uint8_t> bgr;
    for (const imaging::Rgb& centre : centres) {
      for (int dr = -spread; dr <= spread; ++dr) {
        for (int dg = -spread; dg <= spread; ++dg) {
          for (int db = -spread; db <= spread; ++db) {
            bgr.insert(bgr.end(), {std::uint8_t(centre.b + db), std::uint8_t(centre.g + dg),
                                   std::uint8_t(centre.r + dr)});
          }
        }
      }
    }
    census.Add(bgr.data(), bgr.size() / 3);
    EXPECT_FALSE(census.exact());
    const imaging::Palette palette = ChooseFinePalette(census, 255);
    EXPECT_GT(palette.size(), 200u);
    EXPECT_LE(palette.size(), 255u);
    const PaletteMatcher matcher(palette);
    float worst = 0;
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
      const Oklab colour = ToOklab(bgr[i + 2], bgr[i + 1], bgr[i]);
      worst = std::max(worst, SquaredDistance(colour, matcher.colour(matcher.Nearest(colour))));
    }
    EXPECT_LT(std::sqrt(worst), 0.03f);
  }
}

// The matcher's pruned search finds what a search of every entry finds, ties included.
TEST(FinePalette, MatcherAgreesWithAFullSearch) {
  std::mt19937 random(5);
  imaging::Palette palette;
  for (int i = 0; i < 200; ++i)
    palette.push_back({std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});
  palette.push_back(palette[17]);  // a duplicate: the lower index wins
  const PaletteMatcher matcher(palette);
  for (int i = 0; i < 5000; ++i) {
    const Oklab colour = ToOklab(std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()));
    int best = 0;
    for (int k = 1; k < matcher.size(); ++k) {
      if (SquaredDistance(colour, matcher.colour(k)) < SquaredDistance(colour, matcher.colour(best)))
        best = k;
    }
    ASSERT_EQ(matcher.Nearest(colour), best);
  }
}

}  // namespace
}  // namespace gleam::gif
