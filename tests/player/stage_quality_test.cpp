// Stage qualities: which pixels a shape covers without anti-aliasing, where anti-aliased
// qualities may differ from that, and how bitmaps are sampled at each quality.
#include "player/stage_quality.h"

#include <array>
#include <cmath>
#include <vector>

#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using imaging::Rgb;
using test_support::SwfLineStyle;
using test_support::SwfMatrix;
using test_support::SwfPlace;

imaging::Bitmap RenderAt(const SwfWriter& writer, StageQuality quality, int width = 100, int height = 100) {
  MoviePlayer player;
  player.SetQuality(quality);
  LoadPaused(player, writer);
  return player.Render(width, height);
}

bool IsBackground(const imaging::Bitmap& frame, int x, int y) {
  const Rgb p = frame.pixel(x, y);
  return p.r == 255 && p.g == 255 && p.b == 255;
}

TEST(StageQualityNames, ParseFlashNamesInAnyCaseAndRejectOthers) {
  for (int i = 0; i <= static_cast<int>(StageQuality::k16x16Linear); ++i) {
    const auto quality = static_cast<StageQuality>(i);
    EXPECT_EQ(ParseStageQuality(StageQualityName(quality)), quality);
  }
  EXPECT_EQ(ParseStageQuality("LOW"), StageQuality::kLow);
  EXPECT_EQ(ParseStageQuality("16X16Linear"), StageQuality::k16x16Linear);
  for (const char* bad : {"", "ultra", "lo", "high ", "autohigh"})
    EXPECT_FALSE(ParseStageQuality(bad)) << bad;
}

// A triangle with steep and shallow edges, in twips.
constexpr std::array<std::array<int, 2>, 3> kTriangle = {{{213, 147}, {1791, 611}, {587, 1733}}};

enum class Centre { kInside, kOutside, kOnEdge };

// Where the centre of pixel (x, y) lies against kTriangle (stage at 20 twips per pixel).
// The raster places edges on a grid of 1/64 pixel, so a centre nearer than 1/32 pixel to an
// edge counts as on it and is not checked.
Centre CentreInTriangle(int x, int y) {
  const double cx = 20.0 * x + 10, cy = 20.0 * y + 10;
  int sides = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& a = kTriangle[i];
    const auto& b = kTriangle[(i + 1) % 3];
    const double cross = (b[0] - a[0]) * (cy - a[1]) - (b[1] - a[1]) * (cx - a[0]);
    const double pixels = cross / std::hypot(b[0] - a[0], b[1] - a[1]) / 20.0;
    if (std::abs(pixels) < 1.0 / 32.0) return Centre::kOnEdge;
    sides += pixels > 0 ? 1 : -1;
  }
  return sides == 3 || sides == -3 ? Centre::kInside : Centre::kOutside;
}

TEST(LowQuality, AShapeCoversExactlyThePixelsWhoseCentresLieInside) {
  ShapeBuilder shape;
  shape.AddFill(SwfFillStyle::Solid(kBlack)).Fill1(1).MoveTo(kTriangle[0][0], kTriangle[0][1]);
  shape.LineTo(kTriangle[1][0], kTriangle[1][1]).LineTo(kTriangle[2][0], kTriangle[2][1]);
  shape.LineTo(kTriangle[0][0], kTriangle[0][1]);
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite).DefineShape(1, shape).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const imaging::Bitmap frame = RenderAt(writer, StageQuality::kLow);
  int wrong = 0, covered = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const Centre centre = CentreInTriangle(x, y);
      const Rgb p = frame.pixel(x, y);
      const bool black = p.r == 0 && p.g == 0 && p.b == 0;
      if (centre == Centre::kOnEdge) {
        wrong += !black && !IsBackground(frame, x, y);
        continue;
      }
      covered += centre == Centre::kInside;
      wrong += centre == Centre::kInside ? !black : !IsBackground(frame, x, y);
    }
  }
  EXPECT_GT(covered, 1000);
  EXPECT_EQ(wrong, 0) << "pixels that are not exactly inside-black or outside-white";
}

// The covered columns and rows of a frame with one black object on white.
struct Covered {
  int left = 1000, top = 1000, right = -1, bottom = -1, count = 0;
};
Covered CoveredArea(const imaging::Bitmap& frame) {
  Covered c;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      if (IsBackground(frame, x, y)) continue;
      c.left = std::min(c.left, x), c.right = std::max(c.right, x);
      c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
      ++c.count;
    }
  }
  return c;
}

TEST(LowQuality, CentresOnAnEdgeCountOnTheLeftAndTopOnly) {
  struct Case {
    const char* what;
    ShapeBuilder shape;
    Covered expected;
  };
  // A rectangle from 10.5 to 20.5 pixels each way: the centres 10.5 lie on its left and top
  // edges, the centres 20.5 on its right and bottom ones.
  ShapeBuilder rect = RectShape(SwfFillStyle::Solid(kBlack), 210, 210, 410, 410);
  // A one-twip line along y = 30 px from x = 10 to 50 px is a hairline one pixel wide: its
  // outline runs from 29.5 to 30.5, so the row above the line is covered and not the one below.
  SwfLineStyle one_twip;
  one_twip.width = 1;
  one_twip.colour = kBlack;
  ShapeBuilder hairline;
  hairline.AddLine(one_twip).Line(1).MoveTo(200, 600).LineTo(1000, 600);
  // A thick line (2 px) across pixel centres: from 39.5 to 41.5 around x = 40.5 px.
  ShapeBuilder thick;
  SwfLineStyle wide;
  wide.width = 40;
  wide.colour = kBlack;
  wide.start_cap = wide.end_cap = 1;  // no caps
  thick.AddLine(wide).Line(1).MoveTo(810, 200).LineTo(810, 400);
  Case cases[] = {
      {"rectangle on half pixels", rect, {10, 10, 19, 19, 100}},
      {"hairline on a pixel boundary", hairline, {10, 29, 49, 29, 40}},
      {"two-pixel line on pixel centres", thick, {39, 10, 40, 19, 20}},
  };
  for (const Case& c : cases) {
    SwfWriter writer;
    writer.SetBackgroundColor(kWhite)
        .DefineShape(1, c.shape, 4)
        .PlaceObject2(SwfPlace::New(1, 1))
        .ShowFrame();
    const Covered got = CoveredArea(RenderAt(writer, StageQuality::kLow));
    EXPECT_EQ(got.left, c.expected.left) << c.what;
    EXPECT_EQ(got.top, c.expected.top) << c.what;
    EXPECT_EQ(got.right, c.expected.right) << c.what;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(got.count, c.expected.count) << c.what;
  }
}

TEST(StageQualities, AntiAliasedQualitiesDifferFromLowOnlyAlongEdges) {
  // A curved and a slanted shape, drawn at 1.5 times the stage size so that nothing sits on
  // the pixel grid.
  ShapeBuilder shape;
  shape.AddFill(SwfFillStyle::Solid(kBlue)).Fill1(1).MoveTo(150, 130).CurveTo(1900, 100, 1700, 1600);
  shape.LineTo(300, 1850).LineTo(150, 130);
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite).DefineShape(1, shape).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const imaging::Bitmap low = RenderAt(writer, StageQuality::kLow, 150, 150);
  auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  // A pixel whose neighbours all match it in the low picture lies away from every edge.
  auto away_from_edges = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!same(low.pixel(x + dx, y + dy), low.pixel(x, y))) return false;
    return true;
  };
  for (StageQuality quality : {StageQuality::kMedium, StageQuality::kHigh, StageQuality::kBest,
                               StageQuality::k8x8, StageQuality::k16x16Linear}) {
    const imaging::Bitmap frame = RenderAt(writer, quality, 150, 150);
    int interior_differences = 0, blended_edge_pixels = 0;
    for (int y = 1; y < 149; ++y) {
      for (int x = 1; x < 149; ++x) {
        const Rgb p = frame.pixel(x, y);
        if (away_from_edges(x, y))
          interior_differences += !same(p, low.pixel(x, y));
        else
          blended_edge_pixels += p.b == 255 && p.r > 0 && p.r < 255;
      }
    }
    EXPECT_EQ(interior_differences, 0) << StageQualityName(quality);
    EXPECT_GT(blended_edge_pixels, 100) << StageQualityName(quality) << " draws anti-aliased edges";
  }
}

TEST(StageQualities, BitmapSmoothingFollowsTheQuality) {
  // A 4 x 4 bitmap of distinct colours at one stage pixel per bitmap pixel, the stage drawn
  // at three times its size; the fill asks for smoothing unless `fill_smoothed` is false.
  std::vector<SwfRgba> pixels;
  for (int i = 0; i < 16; ++i)
    pixels.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16),
                      static_cast<std::uint8_t>(i % 2 ? 255 : 0), 255});
  struct Case {
    StageQuality quality;
    bool fill_smoothed;
    bool expect_smoothed;
  } cases[] = {
      {StageQuality::kLow, true, false},  {StageQuality::kMedium, true, false},
      {StageQuality::kHigh, true, true},  {StageQuality::kHigh, false, false},
      {StageQuality::kBest, false, true}, {StageQuality::k8x8, true, true},
  };
  for (const Case& c : cases) {
    SwfWriter writer(20, 20);
    writer.DefineBitsLossless(1, 4, 4, pixels, false);
    writer.DefineShape(2, RectShape(SwfFillStyle::Bitmap(1, SwfMatrix::Scale(20, 20), false, c.fill_smoothed),
                                    0, 0, 80, 80));
    writer.PlaceObject2(SwfPlace::New(1, 2)).ShowFrame();
    const imaging::Bitmap frame = RenderAt(writer, c.quality, 60, 60);
    int repeated = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        const SwfRgba s = pixels[static_cast<std::size_t>((y / 3) * 4 + x / 3)];
        const Rgb p = frame.pixel(x, y);
        repeated += p.r == s.r && p.g == s.g && p.b == s.b;
      }
    }
    const std::string what =
        std::string(StageQualityName(c.quality)) + (c.fill_smoothed ? ", smoothed fill" : "");
    if (c.expect_smoothed)
      EXPECT_LT(repeated, 144) << what << ": neighbouring bitmap pixels blend";
    else
      EXPECT_EQ(repeated, 144) << what << ": every picture pixel repeats its source pixel";
  }
}

TEST(StageQualities, ThePlayerKeepsItsQualityAcrossLoads) {
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 1000, 1000))
      .PlaceObject2(SwfPlace::New(1, 1));
  writer.ShowFrame();
  MoviePlayer player;
  EXPECT_EQ(player.Quality(), StageQuality::kHigh);
  player.SetQuality(StageQuality::kLow);
  LoadPaused(player, writer);
  LoadPaused(player, writer);
  EXPECT_EQ(player.Quality(), StageQuality::kLow);
}

}  // namespace
}  // namespace gleam::player::testing
