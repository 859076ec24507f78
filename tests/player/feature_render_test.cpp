// Text, morph shapes, buttons, frame actions, blend modes and filters on generated movies.
#include <gtest/gtest.h>

#include "tests/player/player_fixtures.h"
#include "tests/support/swf_writer_features.h"

namespace gleam::player::testing {
namespace {

using namespace test_support;

// A glyph filling its whole em box above the baseline: 1024 wide, 1024 high.
const SwfGlyph kBlock{'A', {{0, -1024}, {1024, -1024}, {1024, 0}, {0, 0}}, 1024};

TEST(FeatureRender, GlyphTextDrawsEachGlyphAtItsAdvance) {
  SwfWriter writer;
  SwfTextRun run{1, 400, kRed, 200, 800, {{0, 800}, {0, 800}}};  // 20 px glyphs, 40 px apart
  writer.RawTag(75, EncodeDefineFont3(1, "Block", {kBlock}))
      .RawTag(11, EncodeDefineText(2, 0, 2000, 0, 1000, {}, {run}, false))
      .PlaceObject2(SwfPlace::New(1, 2))
      .ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 20, 30, {255, 0, 0}));   // first glyph: x 10..30, y 20..40
  EXPECT_TRUE(ColourNear(frame, 35, 30, {255, 255, 255}));  // the gap
  EXPECT_TRUE(ColourNear(frame, 60, 30, {255, 0, 0}));   // second glyph: x 50..70
  EXPECT_TRUE(ColourNear(frame, 20, 45, {255, 255, 255}));  // below the baseline
}

TEST(FeatureRender, EditTextWithEmbeddedFontBorderAndAlignment) {
  SwfEditText edit;
  edit.font_id = 1;
  edit.use_outlines = true;
  edit.border = true;
  edit.height = 400;
  edit.colour = kBlue;
  edit.xmin = 0;
  edit.xmax = 2000;
  edit.ymin = 0;
  edit.ymax = 1000;
  edit.text = "A";
  for (int align : {0, 1}) {
    edit.align = align;
    SwfWriter writer;
    writer.SetBackgroundColor({0, 255, 0, 255})
        .RawTag(75, EncodeDefineFont3(1, "Block", {kBlock}, 1024, 0))
        .RawTag(37, EncodeDefineEditText(2, edit))
        .PlaceObject2(SwfPlace::New(1, 2))
        .ShowFrame();
    const auto frame = RenderFirstFrame(writer);
    EXPECT_TRUE(ColourNear(frame, 50, 40, {255, 255, 255})) << align;  // background inside the border
    EXPECT_TRUE(ColourNear(frame, 50, 60, {0, 255, 0})) << align;      // stage outside the field
    // Gutter of 2 px: the glyph spans x 2..22 (left) or 78..98 (right), y 2..22.
    EXPECT_TRUE(ColourNear(frame, align == 0 ? 12 : 88, 12, {0, 0, 255})) << align;
    EXPECT_TRUE(ColourNear(frame, align == 0 ? 88 : 12, 12, {255, 255, 255})) << align;
  }
}

TEST(FeatureRender, MorphShapeFollowsTheRatio) {
  struct Case {
    std::uint16_t ratio;
    int inside_x, outside_x;
    imaging::Rgb colour;
  };
  // From x 0..20 px red to x 0..80 px blue; half way: 0..50 px purple.
  for (const Case& c : {Case{0, 10, 30, {255, 0, 0}}, Case{32768, 45, 55, {127, 0, 128}}, Case{65535, 75, 85, {0, 0, 255}}}) {
    SwfWriter writer;
    writer.RawTag(46, EncodeDefineMorphRect(1, {0, 0, 400, 2000}, kRed, {0, 0, 1600, 2000}, kBlue))
        .PlaceObject2(SwfPlace::New(1, 1).Ratio(c.ratio))
        .ShowFrame();
    const auto frame = RenderFirstFrame(writer);
    EXPECT_TRUE(ColourNear(frame, c.inside_x, 50, c.colour)) << c.ratio;
    EXPECT_TRUE(ColourNear(frame, c.outside_x, 50, {255, 255, 255})) << c.ratio;
  }
}

TEST(FeatureRender, ButtonsShowTheirUpStateWithColourTransforms) {
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 400, 400))
      .DefineShape(2, RectShape(SwfFillStyle::Solid(kBlue), 0, 0, 400, 400))
      .RawTag(34, EncodeDefineButton2(3, {{0x01, 1, 1, SwfMatrix::Translate(0, 0), std::nullopt},
                                          {0x06, 2, 2, SwfMatrix::Translate(0, 0), std::nullopt}}))
      .RawTag(7, EncodeDefineButton(4, {{0x01, 1, 1, SwfMatrix::Translate(0, 0), std::nullopt}}))
      .RawTag(23, EncodeDefineButtonCxform(4, {0, 256, 256, 256, 0, 0, 0, 0}))
      .PlaceObject2(SwfPlace::New(1, 3))
      .PlaceObject2(SwfPlace::New(2, 4).Matrix(SwfMatrix::Translate(1000, 0)))
      .ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 10, 10, {255, 0, 0}));  // up state, not the over/down shape
  EXPECT_TRUE(ColourNear(frame, 60, 10, {0, 0, 0}));    // red with its red channel multiplied by 0
}

// Three frames showing red, green, blue squares; `actions` go into frame `action_frame`.
SwfWriter ThreeFrames(const Bytes& actions, int action_frame) {
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 2000, 2000))
      .DefineShape(2, RectShape(SwfFillStyle::Solid(kGreen), 0, 0, 2000, 2000))
      .DefineShape(3, RectShape(SwfFillStyle::Solid(kBlue), 0, 0, 2000, 2000));
  for (int f = 0; f < 3; ++f) {
    if (f == 2) writer.FrameLabel("last");
    writer.PlaceObject2(f == 0 ? SwfPlace::New(1, 1) : SwfPlace::New(1, static_cast<std::uint16_t>(f + 1)).Move());
    if (f == action_frame) writer.RawTag(12, actions);
    writer.ShowFrame();
  }
  return writer;
}

TEST(FeatureRender, FrameActionsDriveTheShownFrame) {
  struct Case {
    const char* name;
    Bytes actions;
    int action_frame;
    int ticks;
    int expected_frame;
  };
  const std::vector<Case> cases = {
      {"stop holds the frame", EncodeDoAction({ActionStop()}), 1, 5, 1},
      {"stop at the last frame holds it", EncodeDoAction({ActionStop()}), 2, 6, 2},
      {"goto and stop", EncodeDoAction({ActionGotoFrame(2), ActionStop()}), 0, 0, 2},
      {"goto a label through a pushed constant", EncodeDoAction({ActionPushGotoFrame2("last", false)}), 0, 3, 2},
      {"goto a pushed frame number", EncodeDoAction({ActionPushGotoFrame2("2", false)}), 0, 3, 1},
      {"goto label and play: frame 0 runs again after the loop", EncodeDoAction({ActionGoToLabel("last"), ActionPlay()}), 0, 1, 2},
  };
  for (const Case& c : cases) {
    MoviePlayer player;
    player.LoadFromMemory(ThreeFrames(c.actions, c.action_frame).Build());
    for (int i = 0; i < c.ticks; ++i) player.Tick();
    EXPECT_EQ(player.CurrentFrame(), c.expected_frame) << c.name;
  }
}

TEST(FeatureRender, StopInASpriteHoldsOnlyThatSprite) {
  SpriteWriter sprite;
  sprite.PlaceObject2(SwfPlace::New(1, 1))
      .RawTag(12, EncodeDoAction({ActionStop()}))
      .ShowFrame()
      .PlaceObject2(SwfPlace::New(1, 2).Move())
      .ShowFrame();
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 2000, 2000))
      .DefineShape(2, RectShape(SwfFillStyle::Solid(kBlue), 0, 0, 2000, 2000))
      .DefineSprite(3, sprite)
      .PlaceObject2(SwfPlace::New(1, 3))
      .ShowFrame()
      .ShowFrame()
      .ShowFrame();
  MoviePlayer player;
  player.LoadFromMemory(writer.Build());
  for (int i = 0; i < 4; ++i) player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 1);  // the root keeps playing: 0 -> 1 -> 2 -> 0 -> 1
  EXPECT_TRUE(ColourNear(player.Render(100, 100), 50, 50, {255, 0, 0}));  // the sprite stays on frame 0
}

// A 100x100 stage with a backdrop of colour `below` and a square of `above` on top, drawn
// with `mode`; returns the centre pixel.
imaging::Rgb Blend(SwfRgba below, SwfRgba above, std::uint8_t mode) {
  SwfWriter writer;
  SpriteWriter sprite;
  sprite.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(below), 0, 0, 2000, 2000))
      .DefineShape(2, RectShape(SwfFillStyle::Solid(above), 0, 0, 2000, 2000))
      .DefineSprite(3, sprite)
      .PlaceObject2(SwfPlace::New(1, 1))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(2, 2), mode, {}))
      .ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  return frame.pixel(50, 50);
}

TEST(FeatureRender, BlendModesOnKnownColours) {
  const SwfRgba below{200, 100, 50, 255}, above{100, 150, 250, 255};
  struct Case {
    std::uint8_t mode;
    imaging::Rgb expected;
  };
  const std::vector<Case> cases = {
      {1, {100, 150, 250}},   // normal
      {2, {100, 150, 250}},   // layer
      {3, {78, 59, 49}},      // multiply: a*b/255
      {4, {222, 191, 251}},   // screen: a+b-a*b/255
      {5, {200, 150, 250}},   // lighten
      {6, {100, 100, 50}},    // darken
      {7, {100, 50, 200}},    // difference
      {8, {255, 250, 255}},   // add
      {9, {100, 0, 0}},       // subtract: below - above
      {10, {55, 155, 205}},   // invert the backdrop
      {13, {188, 118, 98}},   // overlay (by the backdrop)
      {14, {157, 127, 247}},  // hard light (by the object)
  };
  for (const Case& c : cases) {
    const imaging::Rgb got = Blend(below, above, c.mode);
    EXPECT_NEAR(got.r, c.expected.r, 2) << "mode " << int(c.mode);
    EXPECT_NEAR(got.g, c.expected.g, 2) << "mode " << int(c.mode);
    EXPECT_NEAR(got.b, c.expected.b, 2) << "mode " << int(c.mode);
  }
  // Alpha and erase need a layer above them; on the stage they show nothing.
  for (std::uint8_t mode : {11, 12}) {
    const imaging::Rgb got = Blend(below, above, mode);
    EXPECT_EQ(got.r, 200);
    EXPECT_EQ(got.b, 50);
  }
}

// A black 20 px square at x 40..60 on white, with a filter.
imaging::Bitmap FilteredSquare(const Bytes& filter) {
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kBlack), 800, 800, 1200, 1200))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 1), 0, {filter}))
      .ShowFrame();
  return RenderFirstFrame(writer);
}

TEST(FeatureRender, BlurAgainstHandComputedPixels) {
  // One pass of a 5 px box along x only: at the square's left edge (x 40) three of the five
  // pixels are black -> 255 * 2/5 = 102; two pixels further out, one of five -> 204.
  const auto frame = FilteredSquare(EncodeBlurFilter(5, 0, 1));
  EXPECT_TRUE(ColourNear(frame, 40, 50, {102, 102, 102}, 3));
  EXPECT_TRUE(ColourNear(frame, 38, 50, {204, 204, 204}, 3));
  EXPECT_TRUE(ColourNear(frame, 50, 50, {0, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 36, 50, {255, 255, 255}));
  EXPECT_TRUE(ColourNear(frame, 50, 38, {0, 0, 0}) == false);  // no vertical blur: above stays white
}

TEST(FeatureRender, DropShadowAgainstHandComputedPixels) {
  // A red shadow, unblurred, 10 px to the right (angle 0) at full strength.
  const auto frame = FilteredSquare(EncodeDropShadowFilter(kRed, 0, 0, 0.0, 10, 1.0, 1));
  EXPECT_TRUE(ColourNear(frame, 50, 50, {0, 0, 0}));       // the square covers its shadow
  EXPECT_TRUE(ColourNear(frame, 65, 50, {255, 0, 0}));     // the shadow beyond its right edge
  EXPECT_TRUE(ColourNear(frame, 72, 50, {255, 255, 255}));
  // Knockout leaves only the shadow outside the object.
  const auto knockout = FilteredSquare(EncodeDropShadowFilter(kRed, 0, 0, 0.0, 10, 1.0, 1, false, true));
  EXPECT_TRUE(ColourNear(knockout, 45, 50, {255, 255, 255}));
  EXPECT_TRUE(ColourNear(knockout, 65, 50, {255, 0, 0}));
}

TEST(FeatureRender, ColourMatrixSwapsChannels) {
  SwfWriter writer;
  // R' = B, G' = G, B' = R.
  const std::vector<float> swap = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid({200, 100, 50, 255}), 0, 0, 2000, 2000))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 1), 0, {EncodeColorMatrixFilter(swap)}))
      .ShowFrame();
  EXPECT_TRUE(ColourNear(RenderFirstFrame(writer), 50, 50, {50, 100, 200}));
}

TEST(FeatureRender, HostileFilterValuesStayDefined) {
  // Factors that overflow to infinity (and infinity minus infinity) must not reach integer
  // conversions; the sanitizer build checks this.
  const float huge = 3e38f;
  const std::vector<float> matrix = {huge, -huge, huge, 0, 0, huge, huge, -huge, 0, 0,
                                     -huge, huge, huge, 0, 0, huge, -huge, huge, huge, 0};
  SwfWriter writer;
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid({200, 100, 50, 255}), 0, 0, 2000, 2000))
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 1), 0,
                                            {EncodeColorMatrixFilter(matrix), EncodeBlurFilter(255, 255, 15)}))
      .ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  EXPECT_EQ(frame.width(), 100);
}

}  // namespace
}  // namespace gleam::player::testing
