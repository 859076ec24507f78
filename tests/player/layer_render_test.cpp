// Effect layers bounded to what an object covers, group colour transforms of the "layer"
// blend, cached bitmaps and 9-slice scaling grids, on generated movies.
#include <gtest/gtest.h>

#include "tests/player/player_fixtures.h"
#include "tests/support/swf_writer_features.h"

namespace gleam::player::testing {
namespace {

using namespace test_support;

constexpr std::uint8_t kLayerMode = 2, kSubtractMode = 9, kAlphaMode = 11;

bool IsBackground(const imaging::Bitmap& frame, int x, int y) { return ColourNear(frame, x, y, {255, 255, 255}, 0); }

TEST(LayerRender, BlurSpreadsAsFarAsItsReach) {
  // A black square at x 40..60 with a 20 px blur (reach 10 px), and one in a sprite whose
  // own bounds are only the square's: the layer must make room for the blur either way.
  SpriteWriter sprite;
  sprite.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  for (std::uint16_t placed : {1, 2}) {
    SwfWriter writer;
    writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kBlack), 800, 800, 1200, 1200))
        .DefineSprite(2, sprite)
        .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, placed), 0, {EncodeBlurFilter(20, 20, 1)}))
        .ShowFrame();
    const auto frame = RenderFirstFrame(writer);
    EXPECT_FALSE(IsBackground(frame, 32, 50)) << placed;  // 8 px left of the square, inside the reach
    EXPECT_FALSE(IsBackground(frame, 50, 68)) << placed;  // 8 px below
    EXPECT_TRUE(IsBackground(frame, 28, 50)) << placed;   // past the reach
  }
}

TEST(LayerRender, HandBlendedModesLandWhereTheObjectIs) {
  // Subtract of a grey square at x 60..80, y 10..30 from a white stage.
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid({100, 100, 100, 255}), 1200, 200, 1600, 600))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 1), kSubtractMode, {}))
      .ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 70, 20, {155, 155, 155}));
  EXPECT_TRUE(IsBackground(frame, 10, 20));
  EXPECT_TRUE(IsBackground(frame, 70, 40));
}

TEST(LayerRender, LayerBlendAppliesAlphaToTheGroup) {
  // Two overlapping red squares in a sprite placed at half alpha: as a group ("layer") the
  // overlap is as light as the rest; drawn one by one it would be darker.
  SpriteWriter sprite;
  sprite.PlaceObject2(SwfPlace::New(1, 1).Matrix(SwfMatrix::Translate(0, 0)))
      .PlaceObject2(SwfPlace::New(2, 1).Matrix(SwfMatrix::Translate(400, 0)))
      .ShowFrame();
  SwfColorTransform half;
  half.mult_a = 128;
  for (std::uint8_t mode : {std::uint8_t{0}, kLayerMode}) {
    SwfWriter writer;
    writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 800, 800))
        .DefineSprite(2, sprite)
        .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 2).Cxform(half), mode, {}))
        .ShowFrame();
    const auto frame = RenderFirstFrame(writer);
    const imaging::Rgb single = frame.pixel(10, 20), overlap = frame.pixel(30, 20);
    EXPECT_NEAR(single.g, 127, 3) << int(mode);
    if (mode == kLayerMode) EXPECT_NEAR(overlap.g, single.g, 2);
    else EXPECT_LT(overlap.g, single.g - 40);
  }
}

TEST(LayerRender, AlphaModeMasksTheWholeEnclosingLayer) {
  // A sprite with the "layer" blend holds a red square over the stage's left half and, above
  // it, a small square in the "alpha" blend: only what lies under the small square remains.
  SpriteWriter sprite;
  sprite.PlaceObject2(SwfPlace::New(1, 1))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(2, 2), kAlphaMode, {}))
      .ShowFrame();
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 1000, 2000))
      .DefineShape(2, RectShape(SwfFillStyle::Solid(kBlack), 200, 200, 400, 400))
      .DefineSprite(3, sprite)
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 3), kLayerMode, {}))
      .ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 15, 15, {255, 0, 0}));  // under the alpha square
  EXPECT_TRUE(IsBackground(frame, 30, 30));             // the rest of the red half is gone
  EXPECT_TRUE(IsBackground(frame, 5, 80));
}

TEST(LayerRender, BitmapsInsideBlendLayersAreSmoothed) {
  // A 2 x 1 bitmap, red then blue, stretched over the stage by an unsmoothed fill: drawn
  // directly the two halves meet with a hard edge, inside a "multiply" layer (over white, so
  // the colours stay) they blend across it.
  const std::vector<SwfRgba> pixels = {kRed, kBlue};
  for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}}) {
    SwfWriter writer;
    writer.DefineBitsLossless(1, 2, 1, pixels, false)
        .DefineShape(2, RectShape(SwfFillStyle::Bitmap(1, SwfMatrix::Scale(1000, 2000), false, false), 0, 0, 2000,
                                  2000))
        .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 2), mode, {}))
        .ShowFrame();
    const auto frame = RenderFirstFrame(writer);
    const imaging::Rgb left_of_edge = frame.pixel(47, 50);
    if (mode == 0) EXPECT_TRUE(ColourNear(frame, 47, 50, {255, 0, 0}));
    else EXPECT_GT(left_of_edge.b, 20) << "blended across the texel edge";
    EXPECT_TRUE(ColourNear(frame, 10, 50, {255, 0, 0}, 4)) << int(mode);
  }
}

// PlaceObject3 with cacheAsBitmap set.
Bytes PlaceCached(const SwfPlace& place) {
  Bytes body = EncodePlaceObject3Effects(place, 0, {});
  body[1] |= 0x04;     // has cacheAsBitmap; its byte comes last here (no filters, no blend)
  body.push_back(1);
  return body;
}

TEST(LayerRender, CachedBitmapSnapsToWholePixels) {
  // A 10 px red square at x 10.7 px: cached, it sits on pixels 11..20 with hard edges;
  // drawn directly, its edges are blended into the pixels they cross.
  for (bool cached : {false, true}) {
    SwfWriter writer;
    writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 200, 200));
    const SwfPlace place = SwfPlace::New(1, 1).Matrix(SwfMatrix::Translate(214, 214));
    if (cached) writer.RawTag(70, PlaceCached(place));
    else writer.PlaceObject2(place);
    const auto frame = RenderFirstFrame(writer.ShowFrame());
    if (cached) {
      EXPECT_TRUE(IsBackground(frame, 10, 15));
      EXPECT_TRUE(ColourNear(frame, 11, 15, {255, 0, 0}, 0));
      EXPECT_TRUE(ColourNear(frame, 20, 15, {255, 0, 0}, 0));
      EXPECT_TRUE(IsBackground(frame, 21, 15));
    } else {
      EXPECT_FALSE(IsBackground(frame, 10, 15));
      EXPECT_FALSE(ColourNear(frame, 20, 15, {255, 0, 0}, 10));
    }
  }
}

// A 20 px square sprite (twips 0..400) whose top-left 5 px corner is red, its top edge
// between the grid lines green and the rest blue; grid lines at 5 px and 15 px.
SwfWriter GridMovie(bool with_grid, SwfMatrix placement) {
  ShapeBuilder shape;
  shape.AddFill(SwfFillStyle::Solid(kBlue)).AddFill(SwfFillStyle::Solid(kRed)).AddFill(SwfFillStyle::Solid(kGreen));
  shape.Rect(0, 0, 400, 400, 1).Rect(0, 0, 100, 100, 2).Rect(100, 0, 300, 100, 3);
  SpriteWriter sprite;
  sprite.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  SwfWriter writer;
  writer.DefineShape(1, shape).DefineSprite(2, sprite);
  if (with_grid) {
    Bytes grid = {2, 0};
    const Bytes rect = EncodeRect(100, 300, 100, 300);
    grid.insert(grid.end(), rect.begin(), rect.end());
    writer.RawTag(78, grid);
  }
  writer.PlaceObject2(SwfPlace::New(1, 2).Matrix(placement)).ShowFrame();
  return writer;
}

TEST(LayerRender, ScalingGridKeepsCornersAndStretchesEdges) {
  const auto frame = RenderFirstFrame(GridMovie(true, SwfMatrix::Scale(4, 4, 200, 200)));  // x, y 10..90
  EXPECT_TRUE(ColourNear(frame, 12, 12, {255, 0, 0}));  // corner: 5 px, unscaled
  EXPECT_TRUE(ColourNear(frame, 20, 20, {0, 0, 255}));
  EXPECT_TRUE(ColourNear(frame, 50, 12, {0, 255, 0}));  // top edge: stretched along x only
  EXPECT_TRUE(ColourNear(frame, 50, 20, {0, 0, 255}));
  EXPECT_TRUE(ColourNear(frame, 88, 88, {0, 0, 255}));  // the whole still spans 80 px
  EXPECT_TRUE(IsBackground(frame, 92, 50));
  EXPECT_TRUE(IsBackground(frame, 50, 92));

  // Without a grid the same placement scales the corner four times.
  const auto plain = RenderFirstFrame(GridMovie(false, SwfMatrix::Scale(4, 4, 200, 200)));
  EXPECT_TRUE(ColourNear(plain, 20, 20, {255, 0, 0}));
}

TEST(LayerRender, ScalingGridLeavesRotatedAndUnscaledSpritesAlone) {
  // Unscaled: identical to no grid at all.
  const auto unscaled = RenderFirstFrame(GridMovie(true, SwfMatrix::Translate(200, 200)));
  const auto reference = RenderFirstFrame(GridMovie(false, SwfMatrix::Translate(200, 200)));
  for (int y = 0; y < 100; y += 3)
    for (int x = 0; x < 100; x += 3) ASSERT_TRUE(ColourNear(unscaled, x, y, reference.pixel(x, y), 0));
  // Shrunk below its corners' size: scaled as a whole, never turned inside out.
  const auto tiny = RenderFirstFrame(GridMovie(true, SwfMatrix::Scale(0.25, 0.25, 200, 200)));
  EXPECT_TRUE(IsBackground(tiny, 20, 20));
  EXPECT_FALSE(IsBackground(tiny, 11, 11));
}

}  // namespace
}  // namespace gleam::player::testing
