// BitmapData.draw and applyFilter through the renderer: a drawn object matches the renderer's
// own picture of it, and bitmaps are drawn with their matrix, clip and colour transform.
#include <gtest/gtest.h>

#include <QImage>

#include "player/render/raster_bitmap_drawer.h"
#include "player/render/renderer.h"
#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using namespace test_support;

constexpr std::uint32_t kOpaqueRed = 0xFFFF0000, kClear = 0;

TEST(BitmapDrawing, ADrawnClipMatchesTheRenderersPictureWithoutItsOwnMatrix) {
  // A red square at 10..30 px inside a sprite placed 50 px to the right and tinted half blue.
  SpriteWriter sprite;
  sprite.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  SwfWriter writer;
  SwfColorTransform tint;
  tint.mult_r = 128;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 200, 200, 600, 600))
      .DefineSprite(2, sprite)
      .PlaceObject2(SwfPlace::New(1, 2).Matrix(SwfMatrix::Translate(1000, 0)).Cxform(tint))
      .ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  Stage stage(*movie);
  stage.Start();
  DisplayObject* clip = stage.AtDepth(stage.root_object(), 1);
  ASSERT_NE(clip, nullptr);

  QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
  Renderer(*movie).Render(stage, picture, QTransform::fromScale(0.05, 0.05), Qt::transparent,
                          StageQuality::kHigh);

  BitmapData drawn(100, 100, true, kClear);
  BitmapDrawOptions options;
  options.matrix = {0.05, 0, 0, 0.05, 0, 0};
  RasterBitmapDrawer::Shared().DrawObject(drawn, stage, *clip, options);

  for (const auto& [x, y] : {std::pair{20, 20}, std::pair{10, 10}, std::pair{29, 29}, std::pair{35, 20}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    EXPECT_EQ(drawn.premultiplied(x, y) == kOpaqueRed, (x < 30 && y < 30));
    // The stage shows the same square moved and tinted: its own matrix and colour transform.
    EXPECT_EQ(qAlpha(picture.pixel(x + 50, y)), qAlpha(drawn.premultiplied(x, y)));
  }
  EXPECT_NEAR(qRed(picture.pixel(70, 20)), 128, 1);
  EXPECT_EQ(drawn.premultiplied(70, 20), kClear);
}

TEST(BitmapDrawing, BitmapsDrawWithMatrixClipAndColourTransform) {
  const BitmapData source(2, 2, false, kOpaqueRed);
  const struct {
    const char* name;
    BitmapDrawOptions options;
    std::vector<std::uint32_t> expected;  // the 3 x 3 target, row by row, as getPixel32 reads it
  } cases[] = {
      {"moved one pixel",
       {{1, 0, 0, 1, 1, 1}, {}, BlendMode::kNormal, std::nullopt, false},
       {0, 0, 0, 0, kOpaqueRed, kOpaqueRed, 0, kOpaqueRed, kOpaqueRed}},
      {"clipped",
       {{1, 0, 0, 1, 0, 0}, {}, BlendMode::kNormal, PixelRect{1, 0, 2, 1}, false},
       {0, kOpaqueRed, 0, 0, 0, 0, 0, 0, 0}},
      {"red turned blue",
       {{1, 0, 0, 1, 0, 0}, {0, 1, 1, 1, 0, 0, 255, 0}, BlendMode::kNormal, PixelRect{0, 0, 1, 1}, false},
       {0xFF0000FF, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    BitmapData target(3, 3, true, kClear);
    RasterBitmapDrawer::Shared().DrawBitmap(target, source, c.options);
    std::vector<std::uint32_t> got;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) got.push_back(target.GetPixel32(x, y));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(BitmapDrawing, ApplyFilterWritesOnlyTheDestinationRectangle) {
  BitmapData source(4, 4, true, kOpaqueRed);
  BitmapData target(6, 6, true, kClear);
  Filter matrix;
  matrix.kind = FilterKind::kColorMatrix;
  // Red into blue, alpha kept.
  matrix.colour_matrix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  RasterBitmapDrawer::Shared().ApplyFilter(target, source, {0, 0, 2, 2}, 3, 3, matrix);
  EXPECT_EQ(target.GetPixel32(3, 3), 0xFF0000FFu);
  EXPECT_EQ(target.GetPixel32(4, 4), 0xFF0000FFu);
  EXPECT_EQ(target.GetPixel32(5, 5), kClear);
  EXPECT_EQ(target.GetPixel32(2, 2), kClear);
}

}  // namespace
}  // namespace gleam::player::testing
