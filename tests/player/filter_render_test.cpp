// Blur widths and bevel compositing of PlaceObject3 filters against hand-computed pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>

#include "player/render/image_filters.h"
#include "tests/player/player_fixtures.h"
#include "tests/support/swf_writer_features.h"

namespace gleam::player::testing {
namespace {

using namespace test_support;

void PutU16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutFixed(Bytes& out, double v) {
  const auto raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0)));
  PutU16(out, raw & 0xffff);
  PutU16(out, raw >> 16);
}

void PutRgba(Bytes& out, SwfRgba c) {
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

// A BEVELFILTER record: the lit-edge colour first, then the shaded-edge colour, as movies
// store them; flags in the order inner, knockout, composite source, on top, then 4 pass bits.
Bytes EncodeBevelFilter(SwfRgba lit, SwfRgba shaded, double blur, double angle_radians, double distance,
                        double strength, bool inner, bool on_top) {
  Bytes out{3};
  PutRgba(out, lit);
  PutRgba(out, shaded);
  PutFixed(out, blur);
  PutFixed(out, blur);
  PutFixed(out, angle_radians);
  PutFixed(out, distance);
  PutU16(out, static_cast<unsigned>(std::lround(strength * 256.0)));
  out.push_back(static_cast<std::uint8_t>((inner ? 0x80 : 0) | 0x20 | (on_top ? 0x10 : 0) | 1));
  return out;
}

// A black line one stage pixel wide (x 50..51) down the whole stage, blurred along x only.
imaging::Bitmap BlurredLine(double blur_x, int render_size) {
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kBlack), 1000, 0, 1020, 2000))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 1), 0, {EncodeBlurFilter(blur_x, 0, 1)}))
      .ShowFrame();
  return RenderFirstFrame(writer, render_size, render_size);
}

TEST(FilterRender, BlurBoxIsExactlyBlurXWideWithPartlyCoveredEndTaps) {
  struct Case {
    double blur_x;
    int render_size;                   // 100: one device pixel per stage pixel; 200: two
    int first_x;                       // leftmost column checked
    std::vector<std::uint8_t> levels;  // expected grey levels from first_x on
  };
  const Case cases[] = {
      // Box 2 wide: taps 1/4, 1/2, 1/4.
      {2.0, 100, 48, {255, 191, 128, 191, 255}},
      // Box 4 wide: taps 1/8, 1/4, 1/4, 1/4, 1/8.
      {4.0, 100, 47, {255, 223, 191, 191, 191, 223, 255}},
      // Box 5 wide: five taps of 1/5.
      {5.0, 100, 47, {255, 204, 204, 204, 204, 204, 255}},
      // A box one pixel wide or less leaves the line alone.
      {1.0, 100, 49, {255, 0, 255}},
      {0.5, 100, 49, {255, 0, 255}},
      // Blur sizes are stage pixels: at twice the size, blur 2 is a box 4 device pixels wide
      // over a line 2 pixels wide (x 100..101).
      {2.0, 200, 97, {255, 223, 159, 128, 128, 159, 223, 255}},
  };
  for (const Case& c : cases) {
    const auto frame = BlurredLine(c.blur_x, c.render_size);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      const int x = c.first_x + static_cast<int>(i);
      const std::uint8_t v = c.levels[i];
      EXPECT_TRUE(ColourNear(frame, x, c.render_size / 2, {v, v, v}, 2)) << "blur " << c.blur_x << " x " << x;
    }
  }
}

TEST(FilterRender, ShadowOffsetIsDistanceAlongTheAngleRoundedToWholeDevicePixels) {
  struct Case {
    double angle_degrees, distance;
    int render_size;
    int last_x, last_y;  // last shadow column and row past the square's right and bottom edges
  };
  const Case cases[] = {
      {45.0, 5.0, 100, 63, 63},    // 3.54 px rounds to 4: the shadow spans 44..63
      {0.0, 10.0, 100, 69, 59},    // straight right
      {90.0, 4.0, 100, 59, 63},    // straight down
      {45.0, 5.0, 200, 126, 126},  // twice the size: 7.07 device px rounds to 7, square 80..119
  };
  for (const Case& c : cases) {
    SwfWriter writer;
    writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kBlack), 800, 800, 1200, 1200))
        .RawTag(70, EncodePlaceObject3Effects(
                        SwfPlace::New(1, 1), 0,
                        {EncodeDropShadowFilter(kRed, 0, 0, c.angle_degrees * 3.14159265358979 / 180.0,
                                                c.distance, 1.0, 1)}))
        .ShowFrame();
    const auto frame = RenderFirstFrame(writer, c.render_size, c.render_size);
    EXPECT_TRUE(ColourNear(frame, c.last_x, c.last_y, {255, 0, 0}))
        << c.angle_degrees << " " << c.render_size;
    EXPECT_TRUE(ColourNear(frame, c.last_x + 1, c.last_y, {255, 255, 255}))
        << c.angle_degrees << " " << c.render_size;
    EXPECT_TRUE(ColourNear(frame, c.last_x, c.last_y + 1, {255, 255, 255}))
        << c.angle_degrees << " " << c.render_size;
  }
}

TEST(FilterRender, FilteredObjectMovesSoItsBoundsStartOnAWholePixel) {
  // A black shape 10 px wide on white; grey levels at columns 9, 10, 11, 19, 20 and 21.
  struct Case {
    int shape_left;   // twips, in the shape's own space
    int translate_x;  // twips
    bool filtered;
    std::array<int, 6> levels;
  };
  const Case cases[] = {
      {0, 206, true, {255, 0, 0, 0, 255, 255}},    // bounds at 10.3 px move back to 10
      {0, 212, true, {255, 255, 0, 0, 0, 255}},    // 10.6 moves on to 11
      {0, 210, true, {255, 255, 0, 0, 0, 255}},    // halfway moves on
      {-10, 200, true, {255, 0, 0, 0, 255, 255}},  // the bounds' corner snaps, not the origin: 9.5 to 10
      {0, 206, false, {255, 77, 0, 0, 178, 255}},  // unfiltered objects stay at 10.3, edges partly covered
  };
  const int columns[] = {9, 10, 11, 19, 20, 21};
  for (const Case& c : cases) {
    SwfWriter writer;
    writer.DefineShape(1,
                       RectShape(SwfFillStyle::Solid(kBlack), c.shape_left, 800, c.shape_left + 200, 1000));
    const auto place = SwfPlace::New(1, 1).Matrix(SwfMatrix::Translate(c.translate_x, 0));
    std::vector<Bytes> filters;
    if (c.filtered) filters.push_back(EncodeBlurFilter(0, 0, 1));  // a blur that changes nothing
    writer.RawTag(70, EncodePlaceObject3Effects(place, 0, filters)).ShowFrame();
    const auto frame = RenderFirstFrame(writer);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      const auto v = static_cast<std::uint8_t>(c.levels[i]);
      EXPECT_TRUE(ColourNear(frame, columns[i], 45, {v, v, v}, 3))
          << "shape at " << c.shape_left << " moved by " << c.translate_x << (c.filtered ? ", filtered" : "");
    }
  }
}

// A square at x 40..60 (50% black on white unless told) with an unblurred bevel lit from the left
// (angle 0, distance 4): red on the edges facing the light, blue on those facing away.
imaging::Bitmap BevelledSquare(bool inner, bool on_top, SwfRgba fill = {0, 0, 0, 128},
                               SwfRgba stage = kWhite) {
  SwfWriter writer;
  writer.SetBackgroundColor(stage)
      .DefineShape(1, RectShape(SwfFillStyle::Solid(fill), 800, 800, 1200, 1200))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 1), 0,
                                            {EncodeBevelFilter(kRed, kBlue, 0, 0.0, 4, 1.0, inner, on_top)}))
      .ShowFrame();
  return RenderFirstFrame(writer);
}

TEST(FilterRender, OuterBevelShowsThroughTheObjectByItsTransparencyOnce) {
  const auto frame = BevelledSquare(false, false);
  // Outside the left edge: half-strength red over white.
  EXPECT_TRUE(ColourNear(frame, 38, 50, {255, 128, 128}, 3));
  // Inside the left edge: red at 1/2 lies under the object, which lets half of it through:
  // (0.25, 0, 0, 0.75) premultiplied, over white.
  EXPECT_TRUE(ColourNear(frame, 41, 50, {128, 64, 64}, 3));
  // Inside the right edge the shaded side is blue; away from the edges only the object.
  EXPECT_TRUE(ColourNear(frame, 59, 50, {64, 64, 128}, 3));
  EXPECT_TRUE(ColourNear(frame, 50, 50, {128, 128, 128}, 3));
  // Beyond the reach of the bevel the stage is untouched.
  EXPECT_TRUE(ColourNear(frame, 30, 50, {255, 255, 255}));
}

TEST(FilterRender, InnerBevelLiesOnTheObjectOnlyWhereItIs) {
  const auto frame = BevelledSquare(true, false, {255, 255, 255, 128}, kBlack);
  EXPECT_TRUE(ColourNear(frame, 38, 50, {0, 0, 0}));
  // Half-strength red laid on the half-covering white (source atop): the red counts by the
  // object's alpha, the object under it by what the red leaves: (0.5, 0.25, 0.25) on black.
  EXPECT_TRUE(ColourNear(frame, 41, 50, {128, 64, 64}, 3));
  EXPECT_TRUE(ColourNear(frame, 50, 50, {128, 128, 128}, 3));
}

TEST(FilterRender, InnerGlowTreatsEverythingPastTheLayerAsOutsideTheObject) {
  // An opaque white layer: only what lies past its edges casts the glow in.
  QImage layer(20, 20, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::white);
  Filter glow;
  glow.kind = FilterKind::kGlow;
  glow.colours.push_back({0.0, {255, 0, 0, 255}});
  glow.blur_x = glow.blur_y = 4.0;
  glow.inner = true;
  ApplyFilter(layer, glow, 1.0);
  // At the left edge a box 4 wide reaches 1.5 pixels past it: red at 1.5/4 over white.
  const QRgb edge = layer.pixel(0, 10);
  EXPECT_EQ(qRed(edge), 255);
  EXPECT_NEAR(qGreen(edge), 159, 2);
  EXPECT_NEAR(qAlpha(edge), 255, 1);
  EXPECT_EQ(layer.pixel(10, 10), qRgba(255, 255, 255, 255));
}

}  // namespace
}  // namespace gleam::player::testing
