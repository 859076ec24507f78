/*
 * Exercises WriteStillPicture, which writes one frame to a path in the still format picked by a
 * format index, following the pane's StillSettings and recording what it used in a FileParameters.
 * Each test gets a folder named after the test under the temporary directory, plus one
 * FileParameters that persists across every Write call in that test; several tests rely on this to
 * see fields kept between pictures. Results are checked by reading the written bytes back, either
 * through the imaging readers, through libtiff, or by picking header fields at fixed offsets.
 */
#include "converter/convert/still_output.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/gif/gif_defaults.h"
#include "imaging/bmp_reader.h"
#include "imaging/file_output.h"
#include "imaging/gif_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/png_reader.h"

namespace gleam::convert {
namespace {

using imaging::Bitmap;
using imaging::Rgb;
using Bytes = std::vector<std::uint8_t>;

// 24 x 16 picture with many colours, so that every reduced depth has work to do.
Bitmap ColourfulFrame() {
  // Channels stay in range: x up to 23 gives at most 230, y up to 15 gives 240, and x + y up to 38
  // gives 228.
  Bitmap frame(24, 16);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      frame.set_pixel(x, y,
                      Rgb{static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 16),
                          static_cast<std::uint8_t>((x + y) * 6)});
    }
  }
  return frame;
}

Bitmap FlatFrame(int width, int height, Rgb colour) {
  Bitmap frame(width, height);
  frame.fill(colour);
  return frame;
}

int U16At(const Bytes& bytes, std::size_t offset) {
  // Little-endian 16-bit value, as BMP and icon headers store it; at() throws rather than reading
  // past the end.
  return bytes.at(offset) | bytes.at(offset + 1) << 8;
}

// The first quantisation value (the DC step of table 0) of the first DQT segment.
int FirstQuantisationStep(const Bytes& bytes) {
  // Looks for the FF DB marker; the value sits five bytes on, after the two-byte segment length
  // and the byte holding precision and table number. Returns -1 when no marker is found.
  for (std::size_t i = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB) return bytes[i + 5];
  }
  return -1;
}

bool Contains(const Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

struct TiffFacts {
  int bits_per_sample = 0;
  int samples_per_pixel = 0;
  int compression = 0;
};

TiffFacts ReadTiffFacts(const std::string& path) {
  TiffFacts facts;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  // A file libtiff cannot open leaves every fact at 0, which callers then compare against.
  if (tiff == nullptr) return facts;
  std::uint16_t value = 0;
  // The Defaulted getter reports libtiff's default when a tag is absent, so a file that omits the
  // tag still yields a value.
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &value)) facts.bits_per_sample = value;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &value)) facts.samples_per_pixel = value;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &value)) facts.compression = value;
  TIFFClose(tiff);
  return facts;
}

class StillOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test so that tests use separate folders; any leftover
    // from an earlier run is removed first.
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("gleam_still_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(int format_index, const std::string& name, const StillSettings& settings,
                    Bitmap frame = ColourfulFrame()) {
    const std::string path = (folder_ / name).string();
    // parameters_ is passed by reference and changed by each call, so later Writes in the same
    // test see the choices of earlier ones.
    WriteStillPicture(path, format_index, settings, frame, parameters_);
    return path;
  }

  std::filesystem::path folder_;
  FileParameters parameters_;
};

struct DepthCase {
  std::string label;
  int format_index;
  StillSettings settings;
  int bits_per_sample;
  int samples_per_pixel;
  int file_bits_per_pixel;  // as the written file declares it
};

// Builds default settings with one field changed; a captureless lambda converts to this function
// pointer.
StillSettings With(void (*change)(StillSettings&)) {
  StillSettings settings;
  change(settings);
  return settings;
}

// The bits per pixel that the header of a BMP, Targa, TIFF, PCX, PNG or icon file declares.
int DeclaredBitsPerPixel(const std::string& path, int format_index) {
  const Bytes bytes = imaging::ReadWholeFile(path);
  switch (format_index) {
    // 14-byte file header plus 14 bytes into the info header.
    case 3: return U16At(bytes, 28);  // BITMAPINFOHEADER biBitCount
    case 4: return bytes.at(16);      // Targa pixel depth
    case 5: {
      const TiffFacts facts = ReadTiffFacts(path);
      return facts.bits_per_sample * facts.samples_per_pixel;
    }
    // For example, 8 bits per plane in one plane reads as 8 × 1 = 8.
    case 6: return bytes.at(3) * bytes.at(65);                           // PCX bits per pixel x planes
    // Byte 24 is the bit depth and byte 25 the colour type; for colour type 3 the depth is already
    // per pixel, otherwise it is multiplied by three channels.
    case 7: return bytes.at(25) == 3 ? bytes.at(24) : bytes.at(24) * 3;  // IHDR: palette or RGB
    // After the 6-byte directory header, the first entry's bit-count field sits 6 bytes in.
    case 8: return U16At(bytes, 12);                                     // icon entry bit count
    default: return -1;
  }
}

class StillDepthTest : public StillOutputTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(StillDepthTest, WritesTheDepthThePaneAsksFor) {
  const DepthCase& c = GetParam();
  const std::string path = Write(c.format_index, "picture", c.settings);
  EXPECT_EQ(parameters_.bits_per_sample, c.bits_per_sample);
  EXPECT_EQ(parameters_.samples_per_pixel, c.samples_per_pixel);
  EXPECT_EQ(DeclaredBitsPerPixel(path, c.format_index), c.file_bits_per_pixel);
}

// Each case gives the settings change, then the bits per sample and samples per pixel recorded in
// parameters_, then the bits per pixel the header declares; true-colour icons declare 32 although
// they record 3 samples of 8.
INSTANTIATE_TEST_SUITE_P(
    EveryDepthChoice, StillDepthTest,
    ::testing::Values(
        DepthCase{"BmpBlackWhite", 3, With([](StillSettings& s) { s.bmp_colours = BmpColours::kBlackWhite; }),
                  1, 1, 1},
        DepthCase{"BmpBlackWhiteDithering", 3,
                  With([](StillSettings& s) { s.bmp_colours = BmpColours::kBlackWhiteDithering; }), 1, 1, 1},
        DepthCase{"Bmp16", 3, With([](StillSettings& s) { s.bmp_colours = BmpColours::kColours16; }), 4, 1,
                  4},
        DepthCase{"Bmp256", 3, With([](StillSettings& s) { s.bmp_colours = BmpColours::kColours256; }), 8, 1,
                  8},
        DepthCase{"Bmp24", 3, StillSettings{}, 8, 3, 24},
        DepthCase{"TgaMonochrome", 4,
                  With([](StillSettings& s) { s.tga_colours = DepthChoice::kMonochrome; }), 1, 1, 1},
        DepthCase{"Tga256", 4, With([](StillSettings& s) { s.tga_colours = DepthChoice::kColours256; }), 8, 1,
                  8},
        DepthCase{"Tga24", 4, StillSettings{}, 8, 3, 24},
        DepthCase{"TifMonochrome", 5,
                  With([](StillSettings& s) { s.tif_colours = DepthChoice::kMonochrome; }), 1, 1, 1},
        DepthCase{"Tif256", 5, With([](StillSettings& s) { s.tif_colours = DepthChoice::kColours256; }), 8, 1,
                  8},
        DepthCase{"Tif24", 5, StillSettings{}, 8, 3, 24}, DepthCase{"Pcx", 6, StillSettings{}, 8, 1, 8},
        DepthCase{"Png", 7, StillSettings{}, 8, 1, 8},
        DepthCase{"Icon16Colours", 8, With([](StillSettings& s) { s.ico_colours = IconColours::kColours16; }),
                  4, 1, 4},
        DepthCase{"Icon256Colours", 8, StillSettings{}, 8, 1, 8},
        DepthCase{"Icon16M", 8, With([](StillSettings& s) { s.ico_colours = IconColours::kTrueColour; }), 8,
                  3, 32}),
    [](const auto& info) { return info.param.label; });

TEST_F(StillOutputTest, StillGifIsA256ColourGif) {
  const std::string path = Write(1, "picture.gif", StillSettings{});
  EXPECT_EQ(parameters_.bits_per_sample, 8);
  EXPECT_EQ(parameters_.samples_per_pixel, 1);
  const Bytes bytes = imaging::ReadWholeFile(path);
  // The first six bytes carry the GIF signature and version.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  const Bitmap read = imaging::ReadGif(path);
  EXPECT_EQ(read.width(), 24);
  EXPECT_EQ(read.height(), 16);
}

TEST_F(StillOutputTest, PngKeepsAFewColoursExactly) {
  Bitmap frame = FlatFrame(4, 3, Rgb{10, 20, 30});
  frame.set_pixel(1, 1, Rgb{200, 100, 0});
  const std::string path = Write(7, "few.png", StillSettings{}, frame);
  // A frame with only two colours must come back pixel for pixel, so no quantisation loss is
  // allowed.
  EXPECT_EQ(imaging::ReadPng(path), frame);
}

TEST_F(StillOutputTest, TargaCompressionFollowsTheCheckBox) {
  StillSettings settings;
  settings.tga_compression = true;
  // Byte 2 of a Targa header is the image type: 10 for run-length true colour, 2 for uncompressed
  // true colour.
  EXPECT_EQ(imaging::ReadWholeFile(Write(4, "rle.tga", settings)).at(2), 10);  // run-length true colour
  EXPECT_TRUE(parameters_.tga_compressed);
  settings.tga_compression = false;
  EXPECT_EQ(imaging::ReadWholeFile(Write(4, "plain.tga", settings)).at(2), 2);
  EXPECT_FALSE(parameters_.tga_compressed);
}

TEST_F(StillOutputTest, TiffCompressionFollowsTheListAndKeepsItWhenNothingIsSelected) {
  struct Case {
    std::optional<TiffCompressionChoice> choice;
    int tag;  // TIFF Compression tag value
  };
  const Case cases[] = {{TiffCompressionChoice::kUncompressed, COMPRESSION_NONE},
                        {TiffCompressionChoice::kLzw, COMPRESSION_LZW},
                        {std::nullopt, COMPRESSION_LZW},  // left as it stood
                        {TiffCompressionChoice::kZip, COMPRESSION_ADOBE_DEFLATE},
                        {TiffCompressionChoice::kJpeg, COMPRESSION_JPEG}};
  int n = 0;
  for (const Case& c : cases) {
    StillSettings settings;
    settings.tif_compression = c.choice;
    const std::string path = Write(5, "picture" + std::to_string(n++) + ".tif", settings);
    const int tag = ReadTiffFacts(path).compression;
    // Deflate may be written under either of libtiff's two Deflate tag codes, so both are
    // accepted.
    EXPECT_TRUE(tag == c.tag || (c.tag == COMPRESSION_ADOBE_DEFLATE && tag == COMPRESSION_DEFLATE))
        << "case " << n << " wrote compression " << tag;
  }
}

TEST_F(StillOutputTest, TiffJpegUsesQuality90WhateverTheJpegSliderSays) {
  StillSettings settings;
  settings.jpeg_quality = 10;
  settings.tif_compression = TiffCompressionChoice::kJpeg;
  const std::string path = Write(5, "picture.tif", settings);
  EXPECT_EQ(parameters_.tiff_jpeg_quality, 90);
  // Quality 90 scales the standard luminance DC step 16 to (16*20+50) div 100 = 3.
  EXPECT_EQ(FirstQuantisationStep(imaging::ReadWholeFile(path)), 3);
  EXPECT_EQ(parameters_.jpeg_quality, 80);  // the JPEG field is not touched by a TIFF
}

TEST_F(StillOutputTest, JpegCarriesTheExifFieldsAndTheSliderQuality) {
  // Quality 30 gives scale 166, so (16*166+50) div 100 = 27; quality 80 gives 40, so (16*40+50)
  // div 100 = 6.
  for (const int quality : {30, 80}) {
    StillSettings settings;
    settings.jpeg_quality = quality;
    const std::string path = Write(2, "picture" + std::to_string(quality) + ".jpg", settings);
    const Bytes bytes = imaging::ReadWholeFile(path);
    EXPECT_TRUE(Contains(bytes, "Exif"));
    EXPECT_TRUE(Contains(bytes, "Vell"));
    EXPECT_TRUE(Contains(bytes, "Tarnwell Digital Studio"));
    EXPECT_TRUE(Contains(bytes, "Gleamcast"));
    // The standard luminance DC step 16 scaled by 5000/30 = 166 or 200-2*80 = 40 percent.
    EXPECT_EQ(FirstQuantisationStep(bytes), quality == 30 ? 27 : 6);
    EXPECT_EQ(imaging::ReadJpeg(path).width(), 24);
  }
}

TEST_F(StillOutputTest, ExifFieldsAreFilledOnceAndThenKept) {
  Write(2, "first.jpg", StillSettings{});
  // The first JPEG fills the Exif fields in parameters_; the second Write must reuse the edited
  // model rather than refill it.
  EXPECT_TRUE(parameters_.exif_enabled);
  EXPECT_EQ(parameters_.exif_maker, "Vell");
  EXPECT_EQ(parameters_.exif_model, "Tarnwell Digital Studio");
  EXPECT_EQ(parameters_.exif_software, "Gleamcast");
  parameters_.exif_model = "Changed in between";
  const std::string path = Write(2, "second.jpg", StillSettings{});
  EXPECT_EQ(parameters_.exif_model, "Changed in between");
  EXPECT_TRUE(Contains(imaging::ReadWholeFile(path), "Changed in between"));
}

TEST_F(StillOutputTest, FieldsOfOtherFormatsPersistBetweenPictures) {
  StillSettings settings;
  settings.jpeg_quality = 42;
  settings.tga_compression = true;
  settings.ico_size = IconSizeChoice::kSize64;
  // Each format's write records its own field, and the later BMP write with default settings
  // leaves all of them alone.
  Write(2, "a.jpg", settings);
  Write(4, "b.tga", settings);
  Write(8, "c.ico", settings);
  Write(3, "d.bmp", StillSettings{});
  EXPECT_EQ(parameters_.jpeg_quality, 42);
  EXPECT_TRUE(parameters_.tga_compressed);
  EXPECT_EQ(parameters_.icon_size, 64);
}

TEST_F(StillOutputTest, BlackWhiteBmpIsOneBitPureBlackAndWhite) {
  // Left half grey 127 (black: 77*127+150*127+29*127 = 32512), right half grey 128 (white).
  Bitmap frame(8, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The luminance weights sum to 256, so a grey of v scores 256*v and the split falls between
      // 127 and 128.
      const std::uint8_t v = x < 4 ? 127 : 128;
      frame.set_pixel(x, y, Rgb{v, v, v});
    }
  }
  StillSettings settings;
  settings.bmp_colours = BmpColours::kBlackWhite;
  const std::string path = (folder_ / "bw.bmp").string();
  WriteStillPicture(path, 3, settings, frame, parameters_);
  // The frame is taken by reference and converted in place to 1-bit indexed, which this checks on
  // the caller's own bitmap.
  EXPECT_EQ(frame.format(), imaging::PixelFormat::Indexed1);  // the working frame itself

  const Bitmap read = imaging::ReadBmp(path);
  ASSERT_EQ(read.format(), imaging::PixelFormat::Indexed1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(read.pixel(x, y), x < 4 ? (Rgb{0, 0, 0}) : (Rgb{255, 255, 255})) << x << "," << y;
    }
  }
}

TEST_F(StillOutputTest, DitheredBlackWhiteBmpBreaksMidTonesIntoAPattern) {
  const auto count_white = [](const Bitmap& picture) {
    int white = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const Rgb c = picture.pixel(x, y);
        EXPECT_TRUE(c == (Rgb{0, 0, 0}) || c == (Rgb{255, 255, 255}));
        white += c.r == 255;
      }
    }
    return white;
  };
  StillSettings settings;
  settings.bmp_colours = BmpColours::kBlackWhite;
  // Without dithering, the flat grey 100 falls below the threshold, so every pixel is black.
  const Bitmap plain =
      imaging::ReadBmp(Write(3, "plain.bmp", settings, FlatFrame(32, 32, Rgb{100, 100, 100})));
  settings.bmp_colours = BmpColours::kBlackWhiteDithering;
  const Bitmap dithered =
      imaging::ReadBmp(Write(3, "dithered.bmp", settings, FlatFrame(32, 32, Rgb{100, 100, 100})));
  EXPECT_EQ(count_white(plain), 0);
  // About 100/255 of the pixels are white once the error is diffused.
  EXPECT_NEAR(count_white(dithered), 32 * 32 * 100 / 255, 32);
}

TEST_F(StillOutputTest, BlackWhiteBmpLeavesTheGifEncodersPaletteBitsAsTheyWere) {
  // The global is set first so the check shows whether the dithered BMP write changed it.
  gif::DefaultPaletteBits = 8;
  StillSettings settings;
  settings.bmp_colours = BmpColours::kBlackWhiteDithering;
  Write(3, "bw.bmp", settings);
  EXPECT_EQ(gif::DefaultPaletteBits, 8);
}

// Reads from an icon written by the still output whether pixel (x, y) of its one image
// is transparent: by the AND mask, and for 32-bit images also by alpha 0.
struct IconPixel {
  bool masked;
  int alpha;  // -1 when the image has no alpha
};

IconPixel ReadIconPixel(const Bytes& bytes, int x, int y) {
  const int size = bytes.at(6);
  const int bits = U16At(bytes, 12);
  // Image data starts after the 6-byte directory header, one 16-byte entry and the 40-byte info
  // header, plus a palette of 2^bits four-byte entries below 32 bits; for a 16-pixel 8-bit icon
  // that is 22 + 40 + 1024 = 1086.
  const std::size_t image = 22 + 40 + (bits == 32 ? 0 : (std::size_t{1} << bits) * 4);
  // Rows are padded to multiples of 4 bytes: 16 pixels at 8 bits give (128 + 31) / 32 * 4 = 16
  // bytes, and the 1-bit mask row gives 4.
  const std::size_t colour_row = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
  const std::size_t mask_row = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  // Rows are stored bottom-up, so row y = 2 of a 16-pixel icon is row 13 in the file.
  const std::size_t row_from_bottom = static_cast<std::size_t>(size - 1 - y);
  const std::size_t mask_byte = image + colour_row * size + row_from_bottom * mask_row + x / 8;
  // The mask follows the whole colour image; bit 7 of each byte is the leftmost pixel, so x = 3
  // tests 0x10.
  IconPixel pixel{(bytes.at(mask_byte) & (0x80 >> (x % 8))) != 0, -1};
  // In 32-bit images the fourth byte of each pixel is alpha.
  if (bits == 32) pixel.alpha = bytes.at(image + row_from_bottom * colour_row + x * 4 + 3);
  return pixel;
}

TEST_F(StillOutputTest, IconSwatchColourBecomesTransparentAndANearColourDoesNot) {
  Bitmap frame = FlatFrame(16, 16, Rgb{200, 0, 0});
  frame.set_pixel(3, 2, Rgb{255, 255, 255});
  // This pixel differs from pure white in one channel only, showing that the transparency match is
  // exact.
  frame.set_pixel(4, 2, Rgb{254, 255, 255});
  for (const IconColours colours : {IconColours::kTrueColour, IconColours::kColours256}) {
    StillSettings settings;
    settings.ico_size = IconSizeChoice::kSize16;
    settings.ico_colours = colours;
    settings.ico_transparent = true;
    const Bytes bytes = imaging::ReadWholeFile(Write(8, "t.ico", settings, frame));
    EXPECT_EQ(bytes.at(6), 16);
    const IconPixel white = ReadIconPixel(bytes, 3, 2);
    const IconPixel near_white = ReadIconPixel(bytes, 4, 2);
    EXPECT_TRUE(white.masked);
    EXPECT_FALSE(near_white.masked);
    // Pixel (0, 0) is the red background and must stay opaque.
    EXPECT_FALSE(ReadIconPixel(bytes, 0, 0).masked);
    if (colours == IconColours::kTrueColour) {
      EXPECT_EQ(white.alpha, 0);
      EXPECT_EQ(near_white.alpha, 255);
    }

    settings.ico_transparent = false;
    const Bytes opaque = imaging::ReadWholeFile(Write(8, "o.ico", settings, frame));
    EXPECT_FALSE(ReadIconPixel(opaque, 3, 2).masked);
  }
}

TEST_F(StillOutputTest, IconSizeFollowsTheSizeChoice) {
  for (const auto& [choice, side] :
       {std::pair{IconSizeChoice::kSize16, 16}, std::pair{IconSizeChoice::kSize32, 32},
        std::pair{IconSizeChoice::kSize64, 64}}) {
    StillSettings settings;
    settings.ico_size = choice;
    const Bytes bytes = imaging::ReadWholeFile(Write(8, "s.ico", settings));
    EXPECT_EQ(U16At(bytes, 4), 1);  // one image
    EXPECT_EQ(bytes.at(6), side);
    EXPECT_EQ(bytes.at(7), side);
    EXPECT_EQ(parameters_.icon_size, side);
  }
}

TEST_F(StillOutputTest, FailuresReachTheCaller) {
  EXPECT_THROW(Write(7, "missing/folder/picture.png", StillSettings{}), imaging::ImagingError);
  // The failed write must not create the missing folders.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
  Bitmap frame = ColourfulFrame();
  // Indexes outside the still formats handled here are rejected with invalid_argument.
  for (const int index : {0, 9, -1}) {
    EXPECT_THROW(WriteStillPicture((folder_ / "x").string(), index, StillSettings{}, frame, parameters_),
                 std::invalid_argument);
  }
}

}  // namespace
}  // namespace gleam::convert
