// BitmapData, the flash.geom transforms and the filter classes on assembled scripts: values
// as Flash prints them and the errors Flash throws.
#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "tests/avm2/avm2_test_util.h"

namespace gleam::avm2 {
namespace {

using W = test_support::CodeWriter;

// new BitmapData(width, height, transparent, fill)
W& Bitmap(W& c, int width, int height, bool transparent, std::uint32_t fill) {
  // Pushes the four constructor arguments in order and constructs with a count of 4; the fill goes
  // through PushUint, so ARGB colours with the top byte set, such as 0xFFFFFFFF, are passed as
  // uint values.
  return New(
      c, "flash.display::BitmapData",
      [&](W& a) { a.PushInt(width).PushInt(height).Op(transparent ? kPushTrue : kPushFalse).PushUint(fill); },
      4);
}

// Takes doubles rather than ints so that a case can give fractional edges, as the fillRect
// rounding case does.
W& Rect(W& c, double x, double y, double w, double h) {
  return New(
      c, "flash.geom::Rectangle", [&](W& a) { a.PushDouble(x).PushDouble(y).PushDouble(w).PushDouble(h); },
      4);
}

// Integer coordinates only; none of the bitmap cases needs a fractional point.
W& Point(W& c, int x, int y) {
  return New(
      c, "flash.geom::Point", [&](W& a) { a.PushInt(x).PushInt(y); }, 2);
}

TEST(BitmapClasses, PixelsAndRectangles) {
  // With alpha 0x88 the premultiplied channels do not divide back exactly, so getPixel gives
  // 16628413, which is 0xFDBABD rather than 0xFEBABE. In the opaque case the alpha byte is
  // replaced by 0xFF, and 0xFF345678 is 4281620088.
  ExpectValues({
      {"a colour comes back through premultiplied storage",
       [](W& c) { Bitmap(c, 4, 4, true, 0x88FEBABE).PushInt(0).PushInt(0).CallProperty("getPixel", 2); },
       "16628413"},
      {"an opaque bitmap keeps alpha 255",
       [](W& c) { Bitmap(c, 2, 2, false, 0x12345678).PushInt(1).PushInt(1).CallProperty("getPixel32", 2); },
       "4281620088"},
      {"rect", [](W& c) { Bitmap(c, 7, 3, true, 0).GetProperty("rect"); }, "(x=0, y=0, w=7, h=3)"},
      {"a rectangle's edges round with halves down",
       [](W& c) {
         // Dup leaves a second reference below, because CallPropVoid on fillRect consumes the
         // first one; getColorBoundsRect then runs on the same bitmap.
         Bitmap(c, 5, 5, true, 0).Op(kDup);
         // Edges round to whole pixels. Left and top 1.6 become 2, right 1.6+1.8 = 3.4 becomes 3,
         // and bottom 1.6+2 = 3.6 becomes 4, which gives w=1 and h=2. The rest of the transparent
         // bitmap stays 0.
         Rect(c, 1.6, 1.6, 1.8, 2).PushUint(0xFFFFFFFF).CallPropVoid("fillRect", 2);
         // A mask and colour of 0xFFFFFFFF match only the filled pixels, so the bounds are exactly
         // the rounded fill.
         c.PushUint(0xFFFFFFFF).PushUint(0xFFFFFFFF).CallProperty("getColorBoundsRect", 2);
       },
       "(x=2, y=2, w=1, h=2)"},
      {"getPixels gives big-endian ARGB from position 0",
       [](W& c) {
         Bitmap(c, 2, 1, false, 0xFF010203);
         // The first four bytes are the first pixel, read big-endian: 0xFF010203 is 4278256131.
         Rect(c, 0, 0, 2, 1).CallProperty("getPixels", 1).CallProperty("readUnsignedInt", 0);
       },
       "4278256131"},
      {"getVector clips its rectangle",
       [](W& c) {
         Bitmap(c, 3, 2, true, 0);
         // Clipped to the 3x2 bitmap, the rectangle covers x 0 to 2 and y 0 to 2, so 2*2 = 4
         // pixels.
         Rect(c, -1, -1, 3, 10).CallProperty("getVector", 1).GetProperty("length");
       },
       "4"},
      {"histogram counts each channel's levels",
       [](W& c) {
         // Index 1 holds the green channel's 256 counts; all 3*2 = 6 pixels have green 255.
         Bitmap(c, 3, 2, false, 0xFF00FF00)
             .CallProperty("histogram", 0)
             .PushInt(1)
             .GetIndex()
             .PushInt(255)
             .GetIndex();
       },
       "6"},
      {"hitTest of a point inside",
       [](W& c) {
         Bitmap(c, 4, 4, true, 0xFF000000);
         // The first point is where the bitmap sits and 255 is the alpha threshold. The second
         // point, (12, 13), lies at (2, 3) inside the bitmap, and its alpha 0xFF reaches the
         // threshold.
         Point(c, 10, 10).PushInt(255);
         Point(c, 12, 13).CallProperty("hitTest", 3);
       },
       "true"},
      {"pixelDissolve returns the seed that continues",
       [](W& c) {
         // Dup makes the bitmap both the receiver and the source; after the point come the seed 0
         // and a pixel count of 3.
         Bitmap(c, 4, 4, false, 0).Op(kDup);
         Rect(c, 0, 0, 4, 4);
         Point(c, 0, 0).PushInt(0).PushInt(3).CallProperty("pixelDissolve", 5);
       },
       "11"},
  });
}

TEST(BitmapClasses, ErrorsCarryFlashIdsAndMessages) {
  const struct {
    const char* name;
    std::function<void(W&)> build;
    const char* message;
  } cases[] = {
      {"a zero width", [](W& c) { Bitmap(c, 0, 5, true, 0); },
       "ArgumentError: Error #2015: Invalid BitmapData."},
      {"a side beyond the limit", [](W& c) { Bitmap(c, 9000, 1, true, 0); },
       "ArgumentError: Error #2015: Invalid BitmapData."},
      {"a disposed bitmap",
       [](W& c) { Bitmap(c, 1, 1, true, 0).Op(kDup).CallPropVoid("dispose", 0).GetProperty("width"); },
       "ArgumentError: Error #2015: Invalid BitmapData."},
      {"a null rectangle",
       [](W& c) { Bitmap(c, 1, 1, true, 0).Op(kPushNull).PushInt(0).CallProperty("fillRect", 2); },
       "TypeError: Error #2007: Parameter rect must be non-null."},
      {"a null source",
       [](W& c) {
         // The null sits where copyPixels expects its source, ahead of the rectangle and the
         // point.
         Bitmap(c, 1, 1, true, 0).Op(kPushNull);
         Rect(c, 0, 0, 1, 1);
         Point(c, 0, 0).CallProperty("copyPixels", 3);
       },
       "TypeError: Error #2007: Parameter sourceBitmapData must be non-null."},
      {"a negative pixel count",
       [](W& c) {
         // The same bitmap again serves as source; only the pixel count of -1 differs from the
         // pixelDissolve case that succeeds.
         Bitmap(c, 2, 2, true, 0).Op(kDup);
         Rect(c, 0, 0, 2, 2);
         Point(c, 0, 0).PushInt(0).PushInt(-1).CallProperty("pixelDissolve", 5);
       },
       "RangeError: Error #2027: Parameter numPixels must be a non-negative number; got -1."},
      {"too few values for setVector",
       [](W& c) {
         Bitmap(c, 2, 2, true, 0);
         Rect(c, 0, 0, 2, 2);
         // A Vector.<uint> of length 3 is one value short of the 2x2 rectangle's four pixels.
         c.GetLex("__AS3__.vec::Vector").GetLex("uint").OpU30(kApplyType, 1).PushInt(3).Construct(1);
         c.CallProperty("setVector", 2);
       },
       "RangeError: Error #2006: The supplied index is out of bounds."},
  };
  // The whole output of each case is searched for its message, so any text printed around the
  // error does not affect the result.
  for (const auto& c : cases) {
    const std::string output = RunCode(c.build);
    EXPECT_NE(output.find(c.message), std::string::npos) << c.name << ": " << output;
  }
}

TEST(BitmapClasses, MatrixColorTransformAndFilters) {
  // Pushes a, b, c, d, tx and ty in constructor order; the third parameter is named cc because c
  // is already the writer.
  const auto matrix = [](W& c, int a, int b, int cc, int d, int tx, int ty) -> W& {
    return New(
        c, "flash.geom::Matrix",
        [&](W& w) { w.PushInt(a).PushInt(b).PushInt(cc).PushInt(d).PushInt(tx).PushInt(ty); }, 6);
  };
  // Inverting (a=2, d=4, tx=10, ty=20) halves and quarters the scale and maps the translation
  // back: tx = -10*0.5 = -5 and ty = -20*0.25 = -5.
  ExpectValues({
      {"identity by default",
       [](W& c) {
         New(
             c, "flash.geom::Matrix", [](W&) {}, 0);
       },
       "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
      {"invert", [&](W& c) { matrix(c, 2, 0, 0, 4, 10, 20).Op(kDup).CallPropVoid("invert", 0); },
       "(a=0.5, b=0, c=0, d=0.25, tx=-5, ty=-5)"},
      {"concat applies the argument after",
       [&](W& c) {
         matrix(c, 2, 0, 0, 2, 1, 1).Op(kDup);
         // Concat applies the translation by 5 after the scale by 2, so only tx grows, from 1 to
         // 6, and the scale stays 2.
         matrix(c, 1, 0, 0, 1, 5, 0).CallPropVoid("concat", 1);
       },
       "(a=2, b=0, c=0, d=2, tx=6, ty=1)"},
      {"transformPoint",
       [&](W& c) {
         matrix(c, 0, 1, -1, 0, 3, 0);
         // x' = a*x + c*y + tx = 0*2 - 1*5 + 3 = -2, and y' = b*x + d*y + ty = 1*2 + 0 + 0 = 2.
         Point(c, 2, 5).CallProperty("transformPoint", 1);
       },
       "(x=-2, y=2)"},
      {"ColorTransform.color sets the offsets",
       [](W& c) {
         // Setting color to 0x102030 splits it into offsets 16, 32 and 48 and zeroes the red,
         // green and blue multipliers; the alpha multiplier is left at 1.
         New(
             c, "flash.geom::ColorTransform", [](W&) {}, 0)
             .Op(kDup)
             .PushUint(0x102030)
             .SetProperty("color");
       },
       "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, redOffset=16, "
       "greenOffset=32, "
       "blueOffset=48, alphaOffset=0)"},
      {"a filter's defaults",
       [](W& c) {
         New(
             c, "flash.filters::GlowFilter", [](W&) {}, 0)
             .GetProperty("blurX");
       },
       "6"},
      {"clone keeps the parameters",
       [](W& c) {
         // BlurFilter(7, 9): the clone still reports the second argument, blurY, as 9.
         New(
             c, "flash.filters::BlurFilter", [](W& a) { a.PushInt(7).PushInt(9); }, 2)
             .CallProperty("clone", 0)
             .GetProperty("blurY");
       },
       "9"},
      {"BlendMode names", [](W& c) { c.GetLex("flash.display::BlendMode").GetProperty("HARDLIGHT"); },
       "hardlight"},
  });
}

}  // namespace
}  // namespace gleam::avm2
