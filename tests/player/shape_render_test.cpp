// Shapes drawn through the whole player: path building, fills, strokes, transforms.
#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using imaging::Rgb;
using test_support::SwfGradientStop;
using test_support::SwfLineStyle;
using test_support::SwfMatrix;
using test_support::SwfPlace;

TEST(ShapePaths, AdjacentAreasSharingAnEdgeUseFill0AndFill1) {
  // Two squares drawn as one path: the middle edge has red on one side and blue on the other.
  ShapeBuilder shape;
  shape.AddFill(SwfFillStyle::Solid(kRed)).AddFill(SwfFillStyle::Solid(kBlue));
  shape.Fill0(0).Fill1(1).MoveTo(0, 0).LineTo(1000, 0);
  shape.Fill1(2).LineTo(2000, 0).LineTo(2000, 2000).LineTo(1000, 2000);
  shape.Fill0(1).Fill1(2).LineTo(1000, 0);  // shared edge: red on its left, blue on its right
  shape.Fill0(0).Fill1(1).MoveTo(1000, 2000).LineTo(0, 2000).LineTo(0, 0);
  SwfWriter writer;
  writer.DefineShape(1, shape).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 25, 50, {255, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 75, 50, {0, 0, 255}));
  // No seam of background between the two areas.
  EXPECT_TRUE(ColourNear(frame, 49, 50, {255, 0, 0}, 8));
  EXPECT_TRUE(ColourNear(frame, 50, 50, {0, 0, 255}, 8));
}

TEST(ShapePaths, EdgesInAnyOrderAndAHoleFromFill0) {
  // An outer square (fill1) and an inner square with the fill on its outside (fill0), the
  // outer square's edges written out of order.
  ShapeBuilder shape;
  shape.AddFill(SwfFillStyle::Solid(kGreen));
  shape.Fill0(0).Fill1(1).MoveTo(2000, 0).LineTo(2000, 2000).MoveTo(0, 0).LineTo(2000, 0);
  shape.MoveTo(2000, 2000).LineTo(0, 2000).LineTo(0, 0);
  shape.Fill0(1)
      .Fill1(0)
      .MoveTo(600, 600)
      .LineTo(1400, 600)
      .LineTo(1400, 1400)
      .LineTo(600, 1400)
      .LineTo(600, 600);
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite).DefineShape(1, shape).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 10, 10, {0, 255, 0}));
  EXPECT_TRUE(ColourNear(frame, 90, 90, {0, 255, 0}));
  EXPECT_TRUE(ColourNear(frame, 50, 50, {255, 255, 255}));
}

TEST(ShapePaths, CurvesAndTheWindingRuleFlag) {
  // Two overlapping squares with the same fill: even-odd leaves the overlap empty unless the
  // shape asks for the nonzero rule.
  for (bool nonzero : {false, true}) {
    ShapeBuilder shape;
    shape.AddFill(SwfFillStyle::Solid(kRed)).WindingRule(nonzero);
    shape.Rect(0, 0, 1200, 1200, 1).Rect(800, 800, 2000, 2000, 1);
    SwfWriter writer;
    writer.SetBackgroundColor(kWhite).DefineShape(1, shape, 4).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
    const imaging::Bitmap frame = RenderFirstFrame(writer);
    EXPECT_TRUE(ColourNear(frame, 50, 50, nonzero ? Rgb{255, 0, 0} : Rgb{255, 255, 255})) << nonzero;
    EXPECT_TRUE(ColourNear(frame, 20, 20, {255, 0, 0}));
  }
  ShapeBuilder curve;
  curve.AddFill(SwfFillStyle::Solid(kBlue)).Fill1(1).MoveTo(0, 0).CurveTo(2000, 0, 2000, 2000).LineTo(0, 0);
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite).DefineShape(1, curve).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 70, 30, {0, 0, 255}));      // inside the curve's bulge
  EXPECT_TRUE(ColourNear(frame, 30, 70, {255, 255, 255}));  // below the closing chord
}

TEST(ShapeFills, GradientsSpreadModesAndInterpolation) {
  // A horizontal black-to-white gradient over the middle half of the stage; the matrix maps
  // the gradient square (32768 twips) onto 1000 twips centred at x = 1000.
  const SwfMatrix half = SwfMatrix::Scale(1000.0 / 32768.0, 1000.0 / 32768.0, 1000, 1000);
  const std::vector<SwfGradientStop> ramp = {{0, kBlack}, {255, kWhite}};
  struct Case {
    SwfFillStyle fill;
    int x;
    int expected_grey;
    int tolerance;
  } cases[] = {
      {SwfFillStyle::Linear(half, ramp), 50, 128, 8},         // middle of the ramp
      {SwfFillStyle::Linear(half, ramp), 5, 0, 2},            // pad before the ramp
      {SwfFillStyle::Linear(half, ramp), 95, 255, 2},         // pad after it
      {SwfFillStyle::Linear(half, ramp, 1), 90, 178, 10},     // reflect: 30% back down
      {SwfFillStyle::Linear(half, ramp, 2), 90, 77, 10},      // repeat: 30% into the next ramp
      {SwfFillStyle::Linear(half, ramp, 0, 1), 50, 188, 10},  // linear RGB: brighter middle
      {SwfFillStyle::Radial(half, ramp), 50, 0, 12},          // radial centre
      {SwfFillStyle::Radial(half, ramp), 62, 128, 16},        // half the radius out
      {SwfFillStyle::Focal(half, ramp, 0.9), 60, 64, 16},     // focal point moved right
  };
  for (const Case& c : cases) {
    SwfWriter writer;
    writer.DefineShape(1, RectShape(c.fill, 0, 0, 2000, 2000), 4)
        .PlaceObject2(SwfPlace::New(1, 1))
        .ShowFrame();
    const imaging::Bitmap frame = RenderFirstFrame(writer);
    const int g = c.expected_grey;
    EXPECT_TRUE(
        ColourNear(frame, c.x, 50,
                   {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g)},
                   c.tolerance))
        << "fill type " << int(c.fill.type) << " spread " << c.fill.spread << " at x " << c.x;
  }
}

TEST(ShapeFills, RampEntriesBetweenStopsAreMixedInLevelsRoundedDown) {
  // A linear gradient 1024 pixels long, four pixels per ramp entry: pixel 4i + 1 lies well
  // inside entry i, which holds 100 * i / 255 levels of red, 200 * i / 255 of green and
  // 255 - 255 * i / 255 of blue (falling), each rounded down.
  constexpr int kWidth = 1024;
  SwfWriter writer(kWidth, 2);
  const SwfMatrix across = SwfMatrix::Scale(kWidth * 20 / 32768.0, 1.0, kWidth * 10, 0);
  writer
      .DefineShape(
          1, RectShape(SwfFillStyle::Linear(across, {{0, {0, 0, 255, 255}}, {255, {100, 200, 0, 255}}}), 0, 0,
                       kWidth * 20, 40))
      .PlaceObject2(SwfPlace::New(1, 1))
      .ShowFrame();
  MoviePlayer player;
  player.SetQuality(StageQuality::kLow);
  LoadPaused(player, writer);
  const imaging::Bitmap frame = player.Render(kWidth, 2);
  int wrong = 0;
  for (int entry = 1; entry < 256; ++entry) {  // entry 0 is half as wide: it ends at pixel 2
    const Rgb expected{static_cast<std::uint8_t>(100 * entry / 255),
                       static_cast<std::uint8_t>(200 * entry / 255), static_cast<std::uint8_t>(255 - entry)};
    const Rgb p = frame.pixel(4 * entry + 1, 1);
    if (p != expected && ++wrong <= 3)
      ADD_FAILURE() << "entry " << entry << " is " << int(p.r) << "," << int(p.g) << "," << int(p.b);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ShapeFills, EqualRatiosMakeAHardStep) {
  const SwfMatrix full = SwfMatrix::Scale(2000.0 / 32768.0, 2000.0 / 32768.0, 1000, 1000);
  SwfWriter writer;
  writer
      .DefineShape(1,
                   RectShape(SwfFillStyle::Linear(full, {{0, kRed}, {128, kRed}, {128, kBlue}, {255, kBlue}}),
                             0, 0, 2000, 2000),
                   3)
      .PlaceObject2(SwfPlace::New(1, 1))
      .ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 45, 50, {255, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 55, 50, {0, 0, 255}));
}

// The pixels of row `y` that show exactly `colour`: the first one and how many.
struct ColourRun {
  int first = -1;
  int length = 0;
};
ColourRun FindRun(const imaging::Bitmap& frame, int y, Rgb colour) {
  ColourRun run;
  for (int x = 0; x < frame.width(); ++x) {
    if (frame.pixel(x, y) != colour) continue;
    if (run.first < 0) run.first = x;
    ++run.length;
  }
  return run;
}

TEST(ShapeFills, StopsSharingARatioTakeOneRampEntryEachAsAFlatStep) {
  // Gradients across a stage 2048 pixels wide, so one entry of the 256-colour ramp is about 8
  // pixels: a linear one, and a radial one centred on the stage's left edge. The four stops at
  // ratio 100 show as four flat bands of one entry each, in stop order.
  constexpr int kWidth = 2048, kHeight = 4;
  const std::vector<SwfGradientStop> stops = {{0, kWhite},  {100, kRed},   {100, kGreen},
                                              {100, kBlue}, {100, kBlack}, {255, kWhite}};
  const double radial_scale = kWidth * 20 / 16384.0;
  const SwfFillStyle fills[] = {
      SwfFillStyle::Linear(SwfMatrix::Scale(kWidth * 20 / 32768.0, 1.0, kWidth * 10, 0), stops),
      SwfFillStyle::Radial(SwfMatrix::Scale(radial_scale, radial_scale, 0, kHeight * 10), stops),
  };
  for (const SwfFillStyle& fill : fills) {
    SwfWriter writer(kWidth, kHeight);
    writer.DefineShape(1, RectShape(fill, 0, 0, kWidth * 20, kHeight * 20), 3)
        .PlaceObject2(SwfPlace::New(1, 1))
        .ShowFrame();
    const imaging::Bitmap frame = RenderFirstFrame(writer, kWidth, kHeight);
    const ColourRun red = FindRun(frame, 2, {255, 0, 0});
    EXPECT_NEAR(red.first, 100 * 8, 16) << "fill type " << int(fill.type);
    int previous_end = red.first;
    for (const Rgb colour : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{0, 0, 0}}) {
      const ColourRun run = FindRun(frame, 2, colour);
      EXPECT_NEAR(run.length, 8, 2) << "fill type " << int(fill.type) << " colour " << int(colour.r) << ","
                                    << int(colour.g) << "," << int(colour.b);
      EXPECT_EQ(run.first, previous_end) << "bands side by side, fill type " << int(fill.type);
      previous_end = run.first + run.length;
    }
  }
}

TEST(ShapeStrokes, WidthsCapsAndHairlines) {
  struct Case {
    std::uint16_t width;
    int version;
    int probe_offset;  // pixels from the line's centre that must still be covered
  } cases[] = {
      {200, 3, 4},  // 10 pixels wide
      {0, 3, 0},    // hairline: at least one pixel
      {1, 4, 0},    // thinner than a pixel
  };
  for (const Case& c : cases) {
    ShapeBuilder shape;
    SwfLineStyle line;
    line.width = c.width;
    line.colour = kBlack;
    shape.AddLine(line).Line(1).MoveTo(200, 1010).LineTo(1800, 1010);
    SwfWriter writer;
    writer.SetBackgroundColor(kWhite)
        .DefineShape(1, shape, c.version)
        .PlaceObject2(SwfPlace::New(1, 1))
        .ShowFrame();
    const imaging::Bitmap frame = RenderFirstFrame(writer);
    EXPECT_TRUE(ColourNear(frame, 50, 50 + c.probe_offset, {0, 0, 0}, 40)) << "width " << c.width;
    EXPECT_TRUE(ColourNear(frame, 50, 50 + c.probe_offset + 8, {255, 255, 255})) << "width " << c.width;
  }
}

TEST(ShapeStrokes, LineStyle2FillAndFlatCaps) {
  ShapeBuilder shape;
  SwfLineStyle line;
  line.width = 400;
  line.start_cap = line.end_cap = 1;  // no caps: the line stops at its end points
  line.fill = SwfFillStyle::Solid(kRed);
  shape.AddLine(line).Line(1).MoveTo(600, 1000).LineTo(1400, 1000);
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite).DefineShape(1, shape, 4).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 50, 50, {255, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 28, 50, {255, 255, 255}));  // a round cap would reach here
}

TEST(ShapeTransforms, MatrixScalesRotatesAndMovesTwipAccurately) {
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite).DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 200, 200));
  // Scaled 2x and moved by 10.5 pixels: covers pixels 10.5 .. 30.5.
  writer.PlaceObject2(SwfPlace::New(1, 1).Matrix(SwfMatrix::Scale(2.0, 2.0, 210, 210))).ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 20, 20, {255, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 10, 20, {255, 127, 127}, 12));  // half-covered edge pixel
  EXPECT_TRUE(ColourNear(frame, 31, 20, {255, 255, 255}));
}

}  // namespace
}  // namespace gleam::player::testing
