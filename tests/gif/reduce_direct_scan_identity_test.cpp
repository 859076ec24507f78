// ReduceToPalette runs whole-picture scans for the pairs the conversion uses (web cube or
// nearest-colour lookup, with or without Floyd-Steinberg). They must give exactly the
// indices of the engine-per-pixel drive, on made-up pictures chosen to push the error
// arithmetic to its ends and on real rendered pictures (the corpus's reference images).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converter/gif/color_lookup.h"
#include "converter/gif/dither_engine.h"
#include "converter/gif/fixed_palettes.h"
#include "converter/gif/octree_quantizer.h"
#include "converter/gif/reduce_to_palette.h"
#include "imaging/png_reader.h"
#include "tests/gif/reduce_test_pictures.h"

namespace gleam::gif {
namespace {

namespace fs = std::filesystem;

// The engine-per-pixel drive: each row in the engine's order, the index stored at the
// engine's column.
imaging::Bitmap ReduceByEngine(const imaging::Bitmap& bgr24, TColorLookup& lookup, TDiffusionMode diffusion) {
  imaging::Bitmap result(bgr24.width(), bgr24.height(), imaging::PixelFormat::Indexed8);
  const auto engine = MakeDitherEngine(diffusion, bgr24.width(), lookup);
  for (int y = 0; y < bgr24.height(); ++y) {
    for (int x = engine->Column(); x >= 0 && x < bgr24.width(); x = engine->Column()) {
      const imaging::Rgb colour = bgr24.pixel(x, y);
      result.set_index(x, y, engine->Process(colour.r, colour.g, colour.b));
    }
    engine->NextLine();
  }
  return result;
}

// The first (x, y) where the two index pictures differ, for the failure message.
std::string FirstDifference(const imaging::Bitmap& a, const imaging::Bitmap& b) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.index(x, y) != b.index(x, y)) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.index(x, y)) +
               " vs " + std::to_string(b.index(x, y));
      }
    }
  }
  return "none";
}

struct ScanPair {
  TPaletteMethod method;
  TDiffusionMode diffusion;
};
// Rendered pictures go through the "Good" quality's pair (web cube with Floyd-Steinberg),
// whose scan has the most arithmetic of its own.
constexpr ScanPair kRenderedPairs[] = {{palWebCube, dfFloydSteinberg}};
constexpr ScanPair kAllPairs[] = {
    {palWebCube, dfFloydSteinberg}, {palOctree, dfNone}, {palWebCube, dfNone}, {palOctree, dfFloydSteinberg}};

template <std::size_t kCount>
void ExpectScansMatchEngine(const imaging::Bitmap& picture, const std::string& name,
                            const ScanPair (&pairs)[kCount]) {
  for (const ScanPair& pair : pairs) {
    TNetscapeColorLookup cube;
    TFastColorLookup nearest(pair.method == palOctree ? OctreePalette(picture, 256) : WebCubePalette());
    TColorLookup& lookup = pair.method == palWebCube ? static_cast<TColorLookup&>(cube) : nearest;
    const imaging::Bitmap by_engine = ReduceByEngine(picture, lookup, pair.diffusion);
    const imaging::Bitmap scanned = ReduceToPalette(picture, pair.method, pair.diffusion, 8);
    ASSERT_EQ(scanned.width(), picture.width()) << name;
    EXPECT_EQ(FirstDifference(scanned, by_engine), "none")
        << name << ", palette method " << int(pair.method) << ", diffusion " << int(pair.diffusion);
  }
}

std::uint32_t NextRandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

imaging::Bitmap Generated(int width, int height, const std::function<imaging::Rgb(int, int)>& colour_at) {
  imaging::Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.set_pixel(x, y, colour_at(x, y));
  }
  return picture;
}

imaging::Rgb FromLevels(int r, int g, int b) {
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

struct PictureCase {
  std::string name;
  imaging::Bitmap picture;
};

std::vector<PictureCase> MadeUpPictures() {
  std::vector<PictureCase> cases;
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    std::uint32_t state = seed;
    cases.push_back({"noise " + std::to_string(seed), Generated(97, 61, [&](int, int) {
                       return FromLevels(NextRandom(state) & 255, NextRandom(state) & 255,
                                         NextRandom(state) & 255);
                     })});
  }
  // Values next to the cube's thresholds and levels (47..52, 99..102, 250..255) keep the
  // errors at their extremes (-3 and 47) and hit zero errors often.
  const int edges[] = {0,   1,   2,   3,   46,  47,  48,  49,  50,  51,  52,  98,  99,
                       100, 101, 102, 150, 153, 201, 204, 250, 251, 252, 253, 254, 255};
  std::uint32_t state = 7;
  cases.push_back({"threshold values", Generated(83, 57, [&](int, int) {
                     const auto pick = [&] { return edges[NextRandom(state) % std::size(edges)]; };
                     return FromLevels(pick(), pick(), pick());
                   })});
  cases.push_back(
      {"flat just below a level", Generated(40, 20, [](int, int) { return FromLevels(50, 101, 203); })});
  cases.push_back(
      {"flat just above a threshold", Generated(40, 20, [](int, int) { return FromLevels(48, 99, 252); })});
  cases.push_back({"black and white checkerboard", Generated(33, 21, [](int x, int y) {
                     const int v = (x + y) % 2 == 0 ? 0 : 255;
                     return FromLevels(v, 255 - v, v);
                   })});
  cases.push_back({"saturated stripes", Generated(64, 16, [](int x, int) {
                     return x % 3 == 0 ? FromLevels(255, 255, 255) : FromLevels(47, 47, 47);
                   })});
  cases.push_back({"gradients", Generated(256, 40, [](int x, int y) {
                     return FromLevels(x, (x + 4 * y) & 255, 255 - x);
                   })});
  cases.push_back({"moving shapes", testing::MovingShapesFrame(120, 90, 5)});
  for (int width : {1, 2, 3, 5}) {
    std::uint32_t narrow_state = 40u + static_cast<std::uint32_t>(width);
    cases.push_back({"noise " + std::to_string(width) + " wide", Generated(width, 23, [&](int, int) {
                       return FromLevels(NextRandom(narrow_state) & 255, NextRandom(narrow_state) & 255,
                                         NextRandom(narrow_state) & 255);
                     })});
  }
  return cases;
}

TEST(ReduceDirectScans, MatchTheEngineOnMadeUpPictures) {
  for (const PictureCase& c : MadeUpPictures()) ExpectScansMatchEngine(c.picture, c.name, kAllPairs);
}

// The middle rows of a picture, where its content usually is; the full width, as the errors
// run along the rows.
imaging::Bitmap MiddleRows(const imaging::Bitmap& picture, int rows) {
  const int count = std::min(rows, picture.height());
  const int top = (picture.height() - count) / 2;
  imaging::Bitmap band(picture.width(), count);
  for (int y = 0; y < count; ++y) std::copy_n(picture.row(top + y), 3 * picture.width(), band.row(y));
  return band;
}

TEST(ReduceDirectScans, MatchTheEngineOnRenderedPictures) {
  const char* corpus = std::getenv("GLEAMCAST_CORPUS_DIR");
  const fs::path root = corpus ? fs::path(corpus) / "fidelity" : fs::path();
  if (!corpus || !fs::is_directory(root)) GTEST_SKIP() << "corpus not present";
  int pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".png") continue;
    ExpectScansMatchEngine(MiddleRows(imaging::ReadPng(entry.path().string()), 96), entry.path().string(),
                           kRenderedPairs);
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace gleam::gif
