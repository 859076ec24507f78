/*
 * Pins down the exact answers of each colour lookup: the 216-entry web cube, monochrome, grey
 * scale and the cached nearest-colour lookup. Each case gives an input colour and expects both the
 * returned index and the palette colour written to the out parameter. The fast-lookup cases show
 * its per-cell caching. A cell, made of the top five bits of each channel, keeps whatever answer
 * its first query gave, so the order of lookups can change the results.
 */
#include <gtest/gtest.h>

#include "converter/gif/color_lookup.h"
#include "converter/gif/fixed_palettes.h"

namespace gleam::gif {
namespace {

struct LookupCase {
  imaging::Rgb input;
  int index;
  imaging::Rgb chosen;
};

void ExpectLookups(TColorLookup& lookup, const std::vector<LookupCase>& cases) {
  for (const LookupCase& c : cases) {
    imaging::Rgb chosen;
    // The streamed channels label a failing case with the input that caused it.
    EXPECT_EQ(lookup.Lookup(c.input.r, c.input.g, c.input.b, chosen), c.index)
        << int(c.input.r) << "," << int(c.input.g) << "," << int(c.input.b);
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST(ReduceLookup, WebCubeQuantizesEachChannelByPlusThreeDivFiftyOne) {
  TNetscapeColorLookup lookup;
  EXPECT_EQ(lookup.ColorCount(), 216);
  ExpectLookups(lookup, {
                            {{128, 128, 128}, 86, {102, 102, 102}},
                            {{47, 47, 47}, 0, {0, 0, 0}},
                            {{48, 0, 0}, 36, {51, 0, 0}},  // thresholds 48, 99, 150, 201, 252
                            {{0, 99, 0}, 12, {0, 102, 0}},
                            {{0, 0, 150}, 3, {0, 0, 153}},
                            {{201, 201, 201}, 172, {204, 204, 204}},
                            {{251, 252, 255}, 36 * 4 + 6 * 5 + 5, {204, 255, 255}},
                        });
  // Every index names its own palette entry.
  const imaging::Palette cube = WebCubePalette();
  ASSERT_EQ(cube.size(), 216u);
  for (int index = 0; index < 216; ++index) {
    imaging::Rgb chosen;
    // Looking up an entry's own colour must return that entry, so every level must map back to
    // itself.
    EXPECT_EQ(lookup.Lookup(cube[index].r, cube[index].g, cube[index].b, chosen), index);
  }
}

TEST(ReduceLookup, MonochromeThresholdIsStrictlyAbove32512) {
  TMonochromeLookup lookup;
  ExpectLookups(lookup, {
                            {{128, 128, 127}, 1, {255, 255, 255}},  // 32 739
                            {{127, 127, 127}, 0, {0, 0, 0}},        // exactly 32 512
                            {{0, 0, 255}, 0, {0, 0, 0}},
                            {{255, 255, 255}, 1, {255, 255, 255}},
                        });
}

TEST(ReduceLookup, GrayScaleUsesWeightedSumShiftedBy8) {
  TGrayScaleLookup lookup;
  ExpectLookups(lookup, {
                            {{255, 255, 255}, 255, {255, 255, 255}},
                            {{100, 100, 100}, 100, {100, 100, 100}},
                            {{255, 0, 0}, 76, {76, 76, 76}},
                            {{0, 0, 255}, 28, {28, 28, 28}},
                        });
}

TEST(ReduceLookup, FastLookupPrefersLowerIndexInSharedCellAndTies) {
  // Entries 1 and 2 fall into the same 5-5-5 cell: the cell answers 1 for every colour in it.
  TFastColorLookup lookup({{0, 0, 0}, {8, 8, 8}, {10, 10, 10}, {200, 0, 0}, {220, 0, 0}});
  EXPECT_EQ(lookup.ColorCount(), 5);
  ExpectLookups(lookup, {
                            {{10, 10, 10}, 1, {8, 8, 8}},
                            {{15, 15, 15}, 1, {8, 8, 8}},
                            // (210, 0, 0) is 10 from both 200 and 220: the lower index wins.
                            {{210, 0, 0}, 3, {200, 0, 0}},
                        });
}

TEST(ReduceLookup, FastLookupCellKeepsItsFirstAnswer) {
  const imaging::Palette palette{{0, 0, 0}, {38, 0, 0}};
  {
    TFastColorLookup lookup(palette);
    // The first query, 16, is 16 from entry 0 and 22 from entry 38, so it fixes the shared cell
    // (16 >> 3 = 23 >> 3 = 2) to 0. 23 then gets 0, even though 38 is nearer to it.
    ExpectLookups(lookup, {{{16, 0, 0}, 0, {0, 0, 0}}, {{23, 0, 0}, 0, {0, 0, 0}}});
  }
  {
    TFastColorLookup lookup(palette);
    // Querying 23 first fixes the cell to entry 1, so 16 later gets 1 as well.
    ExpectLookups(lookup, {{{23, 0, 0}, 1, {38, 0, 0}}, {{16, 0, 0}, 1, {38, 0, 0}}});
  }
}

TEST(ReduceLookup, FastLookupReadsAtMost256Entries) {
  imaging::Palette palette(300, imaging::Rgb{1, 2, 3});
  TFastColorLookup lookup(palette);
  EXPECT_EQ(lookup.ColorCount(), 256);
  EXPECT_EQ(TFastColorLookup(imaging::Palette{}).ColorCount(), 0);
}

}  // namespace
}  // namespace gleam::gif
