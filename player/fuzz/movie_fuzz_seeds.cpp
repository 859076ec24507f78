// Writes the fuzzer's seed corpus: small movies made by the test SWF writer that reach
// shapes, gradients, bitmaps, sprites, text, buttons, morph shapes, actions and effects.
#include <cstdio>
#include <string>

#include "tests/support/swf_writer.h"
#include "tests/support/swf_writer_features.h"

using namespace gleam::test_support;

namespace {

// A square shape whose only fill style is the one given, so each caller varies just the fill.
ShapeBuilder Square(SwfFillStyle fill) {
  ShapeBuilder shape;
  shape.AddFill(std::move(fill)).Rect(100, 100, 1500, 1500, 1);
  return shape;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: movie_fuzz_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  // The blue colour is half transparent, so that blending is exercised.
  const SwfRgba red{255, 0, 0, 255}, blue{0, 0, 255, 128};
  const SwfGlyph box{'A', {{0, -700}, {600, -700}, {600, 0}, {0, 0}}, 700};

  SwfWriter shapes(80, 80);
  // Shape 2 uses a linear gradient from red to the half-transparent blue and is placed as a
  // clipping layer up to depth 3.
  shapes.DefineShape(1, Square(SwfFillStyle::Solid(red)))
      .DefineShape(2, Square(SwfFillStyle::Linear({}, {{0, red}, {255, blue}}, 1)), 4)
      .PlaceObject(1, 1, SwfMatrix::Translate(0, 0))
      .PlaceObject2(SwfPlace::New(2, 2).ClipDepth(3))
      .ShowFrame();
  // This seed is saved compressed, so the loader's zlib path receives mutated data.
  shapes.Save(folder + "/shapes.swf", SwfCompression::kZlib);

  SpriteWriter sprite;
  // A sprite whose single frame places shape 1 and then stops.
  sprite.PlaceObject2(SwfPlace::New(1, 1)).RawTag(12, EncodeDoAction({ActionStop()})).ShowFrame();
  SwfWriter effects(80, 80);
  // Four filters on one placement reach the effect code. The frame's actions go to frame 0, then
  // through a pushed "2" with play set, which ParseFrameActions turns into frame 1, and then play.
  // The second ShowFrame makes that target exist.
  effects.DefineShape(1, Square(SwfFillStyle::Solid(red)))
      .DefineSprite(2, sprite)
      .RawTag(70, EncodePlaceObject3Effects(SwfPlace::New(1, 2), 3,
                                            {EncodeBlurFilter(4, 4, 2),
                                             EncodeDropShadowFilter(blue, 4, 4, 0.78, 4, 1, 1),
                                             EncodeGlowFilter(red, 3, 3, 2, 1),
                                             EncodeColorMatrixFilter(std::vector<float>(20, 0.5f))}))
      .RawTag(12, EncodeDoAction({ActionGotoFrame(0), ActionPushGotoFrame2("2", true), ActionPlay()}))
      .ShowFrame()
      .ShowFrame();
  effects.Save(folder + "/effects.swf");

  SwfEditText edit;
  edit.font_id = 1;
  edit.use_outlines = true;
  edit.border = true;
  edit.html = true;
  edit.word_wrap = edit.multiline = true;
  // HTML text with an alignment, a font colour and an entity, for the field's HTML parser.
  edit.text = "<p align=\"center\"><font color=\"#00FF00\">AAA AA</font></p>A&amp;A";
  // A static text run that uses font 1's glyph, beside the edit field.
  SwfTextRun run{1, 400, red, 20, 500, {{0, 300}, {0, 300}}};
  SwfWriter text(80, 80);
  text.RawTag(75, EncodeDefineFont3(1, "Box", {box}))
      .RawTag(11, EncodeDefineText(2, 0, 1000, 0, 1000, {}, {run}, false))
      .RawTag(37, EncodeDefineEditText(3, edit))
      .PlaceObject2(SwfPlace::New(1, 2))
      .PlaceObject2(SwfPlace::New(2, 3))
      .ShowFrame();
  text.Save(folder + "/text.swf");

  SwfWriter others(80, 80);
  // Buttons of both tag versions, a button colour transform, and a morph shape placed with a
  // nonzero ratio. The frame label gives label gotos a target.
  others.DefineShape(1, Square(SwfFillStyle::Solid(red)))
      .RawTag(34, EncodeDefineButton2(2, {{0x01, 1, 1, {}, std::nullopt}, {0x0E, 1, 2, {}, std::nullopt}}))
      .RawTag(7, EncodeDefineButton(3, {{0x01, 1, 1, {}, std::nullopt}}))
      .RawTag(23, EncodeDefineButtonCxform(3, {128, 128, 128, 256, 0, 0, 0, 0}))
      .RawTag(46, EncodeDefineMorphRect(4, {0, 0, 400, 400}, red, {200, 200, 1600, 1200}, blue))
      .PlaceObject2(SwfPlace::New(1, 2))
      .PlaceObject2(SwfPlace::New(2, 3))
      .PlaceObject2(SwfPlace::New(3, 4).Ratio(30000))
      .FrameLabel("end")
      .ShowFrame();
  others.Save(folder + "/others.swf");
  return 0;
}
