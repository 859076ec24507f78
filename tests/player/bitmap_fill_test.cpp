// Bitmap characters of every kind used as fills, and colour transforms on every fill kind.
#include <gif_lib.h>

#include <QBuffer>
#include <QImage>
#include <functional>

#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using imaging::Rgb;
using test_support::Bytes;
using test_support::SwfColorTransform;
using test_support::SwfMatrix;
using test_support::SwfPlace;

// A 2 x 2 picture: red, green / blue, white.
const std::vector<SwfRgba> kQuad = {kRed, kGreen, kBlue, kWhite};

// Saves through Qt's image writer into an in-memory buffer; `quality` only affects lossy formats
// such as "JPG", and a format Qt cannot write leaves the returned bytes empty.
Bytes Encode(const QImage& image, const char* format, int quality = 100) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return Bytes(bytes.begin(), bytes.end());
}

// A GIF of a picture with at most 256 colours (Qt reads GIF but does not write it).
Bytes EncodeGif(const QImage& image) {
  // Builds the palette in first-seen order by linear search, so QuadImage(8) gives red index 0,
  // green 1, blue 2 and white 3; pictures with more than 256 colours would not fit the byte-sized
  // indices.
  Bytes out;
  // libgif hands each encoded chunk to this callback, which appends it to the Bytes passed as user
  // data to EGifOpen.
  auto write = [](GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  std::vector<GifColorType> colours;
  std::vector<GifByteType> indices;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      std::size_t i = 0;
      while (i < colours.size() &&
             !(colours[i].Red == qRed(p) && colours[i].Green == qGreen(p) && colours[i].Blue == qBlue(p)))
        ++i;
      if (i == colours.size())
        colours.push_back({static_cast<GifByteType>(qRed(p)), static_cast<GifByteType>(qGreen(p)),
                           static_cast<GifByteType>(qBlue(p))});
      indices.push_back(static_cast<GifByteType>(i));
    }
  // Pads the palette to 256 entries so the map has the size declared to GifMakeMapObject; the
  // padding entries are zero-initialised and unused by any index.
  colours.resize(256);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map);
  // One frame covering the whole screen, not interlaced, with no local colour map, so the global
  // map above applies.
  EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr);
  for (int y = 0; y < image.height(); ++y)
    EGifPutLine(gif, indices.data() + y * image.width(), image.width());
  EGifCloseFile(gif, &error);
  // The map is freed only after the file is closed, since the screen descriptor refers to it until
  // then.
  GifFreeMapObject(map);
  return out;
}

// Each quadrant is scale x scale pixels; pixel (x, y) takes kQuad[(y / scale) * 2 + x / scale], so
// with scale 8 pixel (10, 3) gives index 1, green.
QImage QuadImage(int scale) {
  QImage image(2 * scale, 2 * scale, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const SwfRgba& c = kQuad[static_cast<std::size_t>((y / scale) * 2 + x / scale)];
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  return image;
}

// Splits a JPEG file into its tables (DQT, DHT) and the image without them, as DefineBits
// and JPEGTables store it.
std::pair<Bytes, Bytes> SplitJpeg(const Bytes& jpeg) {
  // Both halves start with FF D8 again, because the loop below skips the original two bytes at
  // offset 0.
  Bytes tables = {0xFF, 0xD8}, image = {0xFF, 0xD8};
  std::size_t pos = 2;
  // Each segment is a two-byte marker followed by a big-endian length that counts itself but not
  // the marker, so a segment spans 2 + length bytes; segments must follow one another with no fill
  // bytes. Everything from the 0xDA marker on goes to the image unchanged.
  while (pos + 4 <= jpeg.size() && jpeg[pos + 1] != 0xDA) {
    const std::size_t length = (jpeg[pos + 2] << 8) | jpeg[pos + 3];
    Bytes& to = (jpeg[pos + 1] == 0xDB || jpeg[pos + 1] == 0xC4) ? tables : image;
    to.insert(to.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos),
              jpeg.begin() + static_cast<std::ptrdiff_t>(pos + 2 + length));
    pos += 2 + length;
  }
  image.insert(image.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end());
  // The tables part is closed with FF D9 so it stands as a complete stream on its own.
  tables.push_back(0xFF);
  tables.push_back(0xD9);
  return {tables, image};
}

// Fills the whole 100 x 100 stage with bitmap 1 scaled so that one bitmap pixel covers
// `pixel_twips` twips.
SwfWriter& FillStageWithBitmap(SwfWriter& writer, double pixel_twips, bool repeating = false,
                               bool smoothed = false,
                               std::optional<SwfColorTransform> cxform = std::nullopt) {
  // The shape covers 0..2000 twips, 100 px at 20 twips per pixel. With pixel_twips 1000 a 2 x 2
  // bitmap spans 2000 twips, so each bitmap pixel fills a 50 px quadrant; 125 on a 16 x 16 picture
  // gives the same coverage.
  writer.DefineShape(
      2, RectShape(SwfFillStyle::Bitmap(1, SwfMatrix::Scale(pixel_twips, pixel_twips), repeating, smoothed),
                   0, 0, 2000, 2000));
  SwfPlace place = SwfPlace::New(1, 2);
  if (cxform) place.Cxform(*cxform);
  writer.PlaceObject2(place).ShowFrame();
  return writer;
}

// Probes the centre of each 50 px quadrant against the kQuad layout, red and green on top, blue
// and white below.
void ExpectQuadrants(const imaging::Bitmap& frame, int tolerance, const std::string& what) {
  EXPECT_TRUE(ColourNear(frame, 25, 25, {255, 0, 0}, tolerance)) << what;
  EXPECT_TRUE(ColourNear(frame, 75, 25, {0, 255, 0}, tolerance)) << what;
  EXPECT_TRUE(ColourNear(frame, 25, 75, {0, 0, 255}, tolerance)) << what;
  EXPECT_TRUE(ColourNear(frame, 75, 75, {255, 255, 255}, tolerance)) << what;
}

TEST(BitmapFills, EveryLosslessFormatDecodes) {
  struct Case {
    int format;
    bool with_alpha;
  } cases[] = {{5, false}, {5, true}, {3, false}, {3, true}, {4, false}};
  // Format 4 is allowed 8 levels of error, the other formats 2.
  for (const Case& c : cases) {
    SwfWriter writer;
    writer.DefineBitsLossless(1, 2, 2, kQuad, c.with_alpha, c.format);
    ExpectQuadrants(RenderFirstFrame(FillStageWithBitmap(writer, 1000.0)), c.format == 4 ? 8 : 2,
                    "format " + std::to_string(c.format) + (c.with_alpha ? " with alpha" : ""));
  }
}

TEST(BitmapFills, JpegPngAndGifDataDecode) {
  // Quadrants 8 px wide keep JPEG block edges inside flat colour, so a tolerance of 24 covers the
  // compression error.
  const QImage picture = QuadImage(8);  // 16 x 16, flat quadrants survive JPEG
  const Bytes jpeg = Encode(picture, "JPG");
  struct Case {
    std::string name;
    std::function<void(SwfWriter&)> define;
  } cases[] = {
      {"DefineBitsJPEG2 with JPEG", [&](SwfWriter& w) { w.DefineBitsJpeg2(1, jpeg); }},
      {"DefineBitsJPEG2 with PNG", [&](SwfWriter& w) { w.DefineBitsJpeg2(1, Encode(picture, "PNG")); }},
      {"DefineBitsJPEG2 with GIF", [&](SwfWriter& w) { w.DefineBitsJpeg2(1, EncodeGif(picture)); }},
      {"DefineBitsJPEG2 with the FF D9 FF D8 prefix",
       [&](SwfWriter& w) {
         // The data begins with an extra FF D9 FF D8 before the JPEG's own start; the bitmap must
         // still decode the same.
         Bytes prefixed = {0xFF, 0xD9, 0xFF, 0xD8};
         prefixed.insert(prefixed.end(), jpeg.begin(), jpeg.end());
         w.DefineBitsJpeg2(1, prefixed);
       }},
      {"DefineBits with JPEGTables",
       [&](SwfWriter& w) {
         const auto [tables, image] = SplitJpeg(jpeg);
         w.JpegTables(tables).DefineBits(1, image);
       }},
      {"DefineBitsJPEG3 opaque", [&](SwfWriter& w) { w.DefineBitsJpeg3(1, jpeg, Bytes(256, 255)); }},
  };
  for (const Case& c : cases) {
    SwfWriter writer;
    c.define(writer);
    ExpectQuadrants(RenderFirstFrame(FillStageWithBitmap(writer, 125.0)), 24, c.name);
  }
}

TEST(BitmapFills, JpegAlphaPlaneBlendsWithTheBackground) {
  SwfWriter writer;
  // Alpha 128 over black: the white quadrant becomes roughly 255 * 128 / 255, about 128 grey.
  writer.SetBackgroundColor(kBlack).DefineBitsJpeg3(1, Encode(QuadImage(8), "JPG"), Bytes(256, 128));
  const imaging::Bitmap frame = RenderFirstFrame(FillStageWithBitmap(writer, 125.0));
  EXPECT_TRUE(ColourNear(frame, 75, 75, {128, 128, 128}, 12));
}

TEST(BitmapFills, RepeatingSmoothedAndClipped) {
  {
    // Repeating: the 2 x 2 bitmap at 500 twips per pixel tiles the stage twice each way.
    SwfWriter writer;
    writer.DefineBitsLossless(1, 2, 2, kQuad, false);
    // At 500 twips a bitmap pixel is 25 stage pixels and the whole bitmap 50, so (62, 62) falls in
    // the red quadrant of the second tile and (87, 87) in its white one.
    const imaging::Bitmap frame = RenderFirstFrame(FillStageWithBitmap(writer, 500.0, true));
    EXPECT_TRUE(ColourNear(frame, 62, 62, {255, 0, 0}));
    EXPECT_TRUE(ColourNear(frame, 87, 87, {255, 255, 255}));
  }
  {
    // Unsmoothed: hard edges between bitmap pixels; smoothed: a blend near the border.
    for (bool smoothed : {false, true}) {
      SwfWriter writer;
      writer.DefineBitsLossless(1, 2, 2, kQuad, false);
      const imaging::Bitmap frame = RenderFirstFrame(FillStageWithBitmap(writer, 1000.0, false, smoothed));
      // Two pixels left of the red/green border at x = 50, where only a smoothed fill picks up
      // green.
      const Rgb near_border = frame.pixel(48, 25);
      if (smoothed)
        EXPECT_GT(near_border.g, 20) << "smoothed fills blend neighbouring bitmap pixels";
      else
        EXPECT_TRUE(ColourNear(frame, 48, 25, {255, 0, 0}));
      // A clipped fill takes its edge colour at the border; it does not wrap around to the
      // green of the opposite edge.
      EXPECT_TRUE(ColourNear(frame, 0, 25, {255, 0, 0}, 4)) << "smoothed " << smoothed;
    }
  }
}

TEST(BitmapFills, AClippedFillRepeatsItsEdgePixelsOverTheWholeShape) {
  // The 2 x 2 bitmap at one pixel per pixel, at pixels 40..41, in a shape over the whole
  // stage: every pixel beyond it takes the colour of the nearest edge pixel, however far.
  for (const StageQuality quality : {StageQuality::kLow, StageQuality::kHigh}) {
    SwfWriter writer;
    writer.DefineBitsLossless(1, 2, 2, kQuad, false);
    // Scale 20 twips per pixel and an 800-twip offset put the bitmap's pixels at stage pixels
    // 40..41; the probes lie far outside that square on every side.
    writer.DefineShape(
        2, RectShape(SwfFillStyle::Bitmap(1, SwfMatrix::Scale(20.0, 20.0, 800, 800), false, false), 0, 0,
                     2000, 2000));
    writer.PlaceObject2(SwfPlace::New(1, 2)).ShowFrame();
    MoviePlayer player;
    player.SetQuality(quality);
    LoadPaused(player, writer);
    const imaging::Bitmap frame = player.Render(100, 100);
    const struct {
      int x, y;
      Rgb colour;
    } probes[] = {{0, 0, {255, 0, 0}},       {40, 3, {255, 0, 0}}, {99, 0, {0, 255, 0}},
                  {41, 97, {255, 255, 255}}, {0, 99, {0, 0, 255}}, {99, 99, {255, 255, 255}}};
    for (const auto& probe : probes)
      EXPECT_TRUE(ColourNear(frame, probe.x, probe.y, probe.colour, 0)) << StageQualityName(quality);
  }
}

TEST(BitmapFills, MissingBitmapDrawsNothing) {
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite);
  // No bitmap with id 1 is defined, so the fill refers to nothing and the white background must
  // show through.
  const imaging::Bitmap frame = RenderFirstFrame(FillStageWithBitmap(writer, 20.0));
  EXPECT_TRUE(ColourNear(frame, 50, 50, {255, 255, 255}));
}

TEST(ColorTransforms, ApplyToSolidGradientAndBitmapFills) {
  // Red channel dropped, blue added and the whole thing at half alpha over white.
  SwfColorTransform cx;
  // Multipliers are in 1/256 units, so mult_a 128 halves alpha. White becomes (0, 255, 255) after
  // the red multiplier and the blue add clamped at 255; at half alpha over white that gives (127,
  // 255, 255).
  cx.mult_r = 0;
  cx.add_b = 255;
  cx.mult_a = 128;
  const Rgb expected{127, 255, 255};
  {
    SwfWriter writer;
    writer.SetBackgroundColor(kWhite).DefineShape(
        1, RectShape(SwfFillStyle::Solid({255, 0, 0, 255}), 0, 0, 2000, 2000));
    writer.PlaceObject2(SwfPlace::New(1, 1).Cxform(cx)).ShowFrame();
    const imaging::Bitmap frame = RenderFirstFrame(writer);
    // Red becomes (0, 0, 255) and at half alpha over white (127, 127, 255).
    EXPECT_TRUE(ColourNear(frame, 50, 50, {127, 127, 255}, 3)) << "solid";
  }
  {
    SwfWriter writer;
    // The gradient square is 32768 twips wide around its origin; this scale maps it onto 2000
    // twips and the offset centres it on the 2000-twip stage.
    const SwfMatrix full = SwfMatrix::Scale(2000.0 / 32768.0, 2000.0 / 32768.0, 1000, 1000);
    writer.SetBackgroundColor(kWhite).DefineShape(
        1, RectShape(SwfFillStyle::Linear(full, {{0, kBlack}, {255, kBlack}}), 0, 0, 2000, 2000));
    writer.PlaceObject2(SwfPlace::New(1, 1).Cxform(cx)).ShowFrame();
    // Black through the transform is (0, 0, 255), so half over white is the same (127, 127, 255)
    // as the solid red.
    EXPECT_TRUE(ColourNear(RenderFirstFrame(writer), 50, 50, {127, 127, 255}, 3)) << "gradient";
  }
  {
    SwfWriter writer;
    writer.SetBackgroundColor(kWhite).DefineBitsLossless(1, 2, 2, kQuad, false);
    const imaging::Bitmap frame = RenderFirstFrame(FillStageWithBitmap(writer, 1000.0, false, false, cx));
    EXPECT_TRUE(ColourNear(frame, 75, 75, expected, 3)) << "bitmap white quadrant";
    EXPECT_TRUE(ColourNear(frame, 25, 25, {127, 127, 255}, 3)) << "bitmap red quadrant";
  }
  {
    // PlaceObject (1) carries a transform without alpha.
    SwfColorTransform invert;
    // A multiplier of -256 with an add of 255 maps each channel c to 255 - c, so red becomes (0,
    // 255, 255).
    invert.mult_r = invert.mult_g = invert.mult_b = -256;
    invert.add_r = invert.add_g = invert.add_b = 255;
    SwfWriter writer;
    writer.DefineShape(1, RectShape(SwfFillStyle::Solid({255, 0, 0, 255}), 0, 0, 2000, 2000));
    writer.PlaceObject(1, 1, SwfMatrix{}, invert).ShowFrame();
    EXPECT_TRUE(ColourNear(RenderFirstFrame(writer), 50, 50, {0, 255, 255}, 2)) << "PlaceObject";
  }
}

}  // namespace
}  // namespace gleam::player::testing
