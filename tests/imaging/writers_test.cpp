/*
 * Writes test pictures through each image-file writer, reads every file back with Pillow, and
 * checks the reported mode, size, format facts and pixels. Each WriterCase pairs a file name with
 * a lambda that fills FileParameters, a source picture, and the strictness of the pixel check. The
 * file name's extension picks the format unless `format` is set. The icon and alpha tests take the
 * same write-then-read path with AlphaBitmap sources. Every test skips itself when PillowPython
 * returns empty, and each writes into a TemporaryFolder that is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "imaging/alpha_bitmap.h"
#include "imaging/black_white.h"
#include "imaging/file_output.h"
#include "imaging/gif_writer.h"
#include "imaging/image_file.h"
#include "tests/imaging/independent_decoder.h"
#include "tests/imaging/test_pictures.h"

namespace gleam::imaging {
namespace {

using testing::ReadWithPillow;
using testing::RgbBytes;

enum class Input { kFewColours, kSixteenColours, kGradient, kBlackWhite };
// This sets how the read-back RGB bytes are compared with the source. kExact needs equal bytes,
// kClose a mean difference within mean_error, and kGreyOfInput compares against the source's
// luminance. kImageMagick compares with ImageMagick's reading, and only when `convert` is
// available.
enum class Pixels { kExact, kClose, kGreyOfInput, kImageMagick };

struct WriterCase {
  const char* file;
  // This runs on a default FileParameters before writing; it is the only thing that varies the
  // writer's settings.
  std::function<void(FileParameters&)> set;
  Input input;
  const char* mode;
  // Each value is compared as a string with view.fact(key), and a failure names the key.
  std::map<std::string, std::string> facts;
  Pixels pixels;
  double mean_error = 0;                                 // for kClose: largest mean difference per channel
  std::optional<ImageFileFormat> format = std::nullopt;  // otherwise chosen by the extension
};

// The sizes are unequal (37 by 23 and so on), so swapped width and height would fail the size
// check.
Bitmap Make(Input input) {
  switch (input) {
    case Input::kFewColours: return testing::FewColourPicture(37, 23, 200);
    case Input::kSixteenColours: return testing::FewColourPicture(37, 23, 16);
    case Input::kGradient: return testing::GradientPicture(61, 43);
    case Input::kBlackWhite: return testing::BlackWhitePicture(29, 17);
  }
  // This is reached only for a value outside the enum, and it gives an empty bitmap.
  return {};
}

auto Depth(int bits, int samples) {
  // The lambda captures by value, so it stays valid after Depth returns and can be stored in a
  // std::function or called from the TIFF and Targa helpers.
  return [=](FileParameters& p) {
    p.bits_per_sample = bits;
    p.samples_per_pixel = samples;
  };
}

// This is the mean absolute difference over all bytes, e.g. {10, 20} against {13, 20} gives 1.5.
// It reads b at a's indices, so callers first check that the sizes are equal. Empty input would
// give 0 / 0.
double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

// libjpeg's first luminance quantizer entry for a quality (base value 16).
std::string FirstQuantizer(int quality) {
  // Worked values: quality 80 gives scale 40 and (640 + 50) / 100 = 6. Quality 5 gives scale 1000
  // and 160. Quality 90 gives 3. Quality 100 gives scale 0, which clamps up to 1.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  return std::to_string(std::clamp((16 * scale + 50) / 100, 1, 255));
}

TEST(Writers, EveryFormatOpensInPillowWithTheStatedDepthCompressionAndPixels) {
  if (testing::PillowPython().empty()) GTEST_SKIP() << "Pillow is not installed";
  // The TIFF and Targa helpers apply Depth first and then add their own compression setting.
  auto tiff = [](int bits, int samples, TiffCompression compression) {
    return [=](FileParameters& p) {
      Depth(bits, samples)(p);
      p.tiff_compression = compression;
    };
  };
  auto tga = [](int bits, int samples, bool rle) {
    return [=](FileParameters& p) {
      Depth(bits, samples)(p);
      p.tga_compressed = rle;
    };
  };
  // The EXIF strings are set even when exif is off. The plain.jpeg case relies on this to show
  // that disabling EXIF leaves the make fact empty.
  auto jpeg = [](int quality, bool exif) {
    return [=](FileParameters& p) {
      p.jpeg_quality = quality;
      p.exif_enabled = exif;
      p.exif_maker = "Vell";
      p.exif_model = "Tarnwell Digital Studio";
      p.exif_software = "Gleamcast";
    };
  };
  // The gradient has more colours than a palette holds, so the palette cases built from it
  // (reduced.gif, reduced.png) can only be close. The lossy JPEG cases widen their limits as
  // quality falls, from 1 at quality 100 to 20 at quality 5.
  const WriterCase cases[] = {
      {"exact.gif", Depth(8, 3), Input::kFewColours, "P", {{"format", "GIF"}}, Pixels::kExact},
      {"reduced.gif", Depth(8, 3), Input::kGradient, "P", {{"palette_entries", "256"}}, Pixels::kClose, 6},
      {"exif.jpg",
       jpeg(80, true),
       Input::kGradient,
       "RGB",
       {{"make", "Vell"},
        {"model", "Tarnwell Digital Studio"},
        {"software", "Gleamcast"},
        {"quant0", FirstQuantizer(80)}},
       Pixels::kClose,
       3},
      {"plain.jpeg",
       jpeg(100, false),
       Input::kGradient,
       "RGB",
       {{"make", ""}, {"quant0", FirstQuantizer(100)}},
       Pixels::kClose,
       1},
      {"low.jpg",
       jpeg(5, true),
       Input::kGradient,
       "RGB",
       {{"quant0", FirstQuantizer(5)}},
       Pixels::kClose,
       20},
      {"bw.bmp", Depth(1, 1), Input::kBlackWhite, "1", {{"format", "BMP"}}, Pixels::kExact},
      {"16.bmp", Depth(4, 1), Input::kSixteenColours, "P", {{"palette_entries", "16"}}, Pixels::kExact},
      {"256.bmp", Depth(8, 1), Input::kFewColours, "P", {{"palette_entries", "256"}}, Pixels::kExact},
      {"true.bmp", Depth(8, 3), Input::kGradient, "RGB", {}, Pixels::kExact},
      {"os2-256.bmp",
       Depth(8, 1),
       Input::kFewColours,
       "P",
       {{"format", "BMP"}},
       Pixels::kExact,
       0,
       ImageFileFormat::kOs2Bmp},
      {"os2-true.bmp", Depth(8, 3), Input::kGradient, "RGB", {}, Pixels::kExact, 0, ImageFileFormat::kOs2Bmp},
      {"bw.tga", tga(1, 1, false), Input::kBlackWhite, "1", {{"compression", ""}}, Pixels::kExact},
      {"bw-rle.tga", tga(1, 1, true), Input::kBlackWhite, "L", {{"compression", "tga_rle"}}, Pixels::kExact},
      {"256.tga", tga(8, 1, false), Input::kFewColours, "P", {{"compression", ""}}, Pixels::kExact},
      {"256-rle.tga", tga(8, 1, true), Input::kFewColours, "P", {{"compression", "tga_rle"}}, Pixels::kExact},
      {"true-rle.tga",
       tga(8, 3, true),
       Input::kGradient,
       "RGB",
       {{"compression", "tga_rle"}},
       Pixels::kExact},
      {"true.tga", tga(8, 3, false), Input::kGradient, "RGB", {{"compression", ""}}, Pixels::kExact},
      {"bw.tif",
       tiff(1, 1, TiffCompression::kNone),
       Input::kBlackWhite,
       "1",
       {{"compression", "raw"}, {"bits", "1"}},
       Pixels::kExact},
      {"bw-zip.tif",
       tiff(1, 1, TiffCompression::kZip),
       Input::kBlackWhite,
       "1",
       {{"compression", "tiff_adobe_deflate"}},
       Pixels::kExact},
      {"256-lzw.tif",
       tiff(8, 1, TiffCompression::kLzw),
       Input::kFewColours,
       "P",
       {{"compression", "tiff_lzw"}, {"bits", "8"}, {"photometric", "3"}},
       Pixels::kExact},
      {"true-zip.tif",
       tiff(8, 3, TiffCompression::kZip),
       Input::kGradient,
       "RGB",
       {{"compression", "tiff_adobe_deflate"}, {"bits", "8,8,8"}},
       Pixels::kExact},
      {"true-none.tif",
       tiff(8, 3, TiffCompression::kNone),
       Input::kGradient,
       "RGB",
       {{"compression", "raw"}},
       Pixels::kExact},
      {"true-jpeg.tif",
       tiff(8, 3, TiffCompression::kJpeg),
       Input::kGradient,
       "RGB",
       {{"compression", "jpeg"}, {"samples", "3"}, {"quant0", FirstQuantizer(90)}},
       Pixels::kClose,
       3},
      {"256.pcx", Depth(8, 1), Input::kFewColours, "P", {{"format", "PCX"}}, Pixels::kExact},
      {"256.dcx",
       Depth(8, 1),
       Input::kFewColours,
       "P",
       {{"format", "DCX"}, {"frames", "1"}},
       Pixels::kImageMagick},
      {"256.png", Depth(8, 1), Input::kFewColours, "P", {{"format", "PNG"}}, Pixels::kExact},
      {"reduced.png", Depth(8, 1), Input::kGradient, "P", {}, Pixels::kClose, 6},
      {"true.ppm", Depth(8, 3), Input::kGradient, "RGB", {{"format", "PPM"}}, Pixels::kExact},
      {"grey.pgm", Depth(8, 3), Input::kGradient, "L", {}, Pixels::kGreyOfInput},
      {"bw.pbm", Depth(8, 3), Input::kBlackWhite, "1", {}, Pixels::kExact},
      {"colour.pxm", Depth(8, 3), Input::kGradient, "RGB", {}, Pixels::kExact},
      {"lossless.jp2", Depth(8, 3), Input::kGradient, "RGB", {{"codec", "jp2"}}, Pixels::kExact},
      {"lossless.j2k", Depth(8, 3), Input::kGradient, "RGB", {{"codec", "j2k"}}, Pixels::kExact},
  };
  testing::TemporaryFolder folder;
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case starts from fresh parameters, so a setting from one case cannot carry into the
    // next.
    FileParameters parameters;
    c.set(parameters);
    const Bitmap picture = Make(c.input);
    const std::string path = folder.File(c.file);
    if (c.format) {
      WriteImageFile(path, picture, parameters, *c.format);
      // A BMP file header is 14 bytes, so byte 14 is the low byte of the info header's size. A
      // value of 12 means the OS/2 core header was written, not the Windows one.
      EXPECT_EQ(ReadWholeFile(path)[14], 12);  // the OS/2 core header
    } else {
      WriteImageFile(path, picture, parameters);
    }
    // The file is read by Pillow rather than this library, so a writer and reader that share a
    // mistake cannot pass together.
    const testing::PillowView view = ReadWithPillow(path);
    EXPECT_EQ(view.fact("mode"), c.mode);
    EXPECT_EQ(view.fact("size"), std::to_string(picture.width()) + " " + std::to_string(picture.height()));
    for (const auto& [key, value] : c.facts) EXPECT_EQ(view.fact(key), value) << key;
    const std::vector<std::uint8_t> expected = RgbBytes(picture);
    // An ASSERT failure returns from the whole test, so later cases do not run. The check guards
    // the indexed loops below against reading past view.rgb.
    ASSERT_EQ(view.rgb.size(), expected.size());
    switch (c.pixels) {
      case Pixels::kExact: EXPECT_TRUE(view.rgb == expected); break;
      case Pixels::kImageMagick:
        if (testing::HaveCommand("convert")) {
          // When convert is missing, this case checks only Pillow's facts, not pixels.
          EXPECT_TRUE(testing::ReadRgbWithImageMagick(path) == expected);
        }
        break;
      case Pixels::kClose: EXPECT_LE(MeanDifference(view.rgb, expected), c.mean_error); break;
      case Pixels::kGreyOfInput:
        // Expected holds three bytes per pixel. Only the first read byte of each pixel is compared
        // with the source pixel's luminance.
        for (std::size_t i = 0; i < expected.size(); i += 3) {
          const int grey = Luminance({expected[i], expected[i + 1], expected[i + 2]});
          ASSERT_EQ(view.rgb[i], grey) << "pixel " << i / 3;
        }
        break;
    }
  }
}

TEST(Writers, IconMakesTheChosenColourFullyTransparentAndKeepsNearColoursOpaque) {
  if (testing::PillowPython().empty()) GTEST_SKIP() << "Pillow is not installed";
  testing::TemporaryFolder folder;
  struct Case {
    int picture_size;
    int icon_size;
    int bits;
  };
  // Three cases have a source larger or smaller than the icon (120 to 32, 200 to 64, 20 to 16), so
  // scaling is exercised. The bit counts cover 4, 8 and 32.
  for (const Case& c : {Case{16, 16, 4}, Case{32, 32, 8}, Case{64, 64, 32}, Case{120, 32, 32},
                        Case{200, 64, 8}, Case{20, 16, 4}}) {
    SCOPED_TRACE(std::to_string(c.picture_size) + " -> " + std::to_string(c.icon_size) + " at " +
                 std::to_string(c.bits));
    // Left half white, right half near-white (254, 255, 255), with a red bar at the bottom.
    Bitmap frame(c.picture_size, c.picture_size);
    for (int y = 0; y < c.picture_size; ++y) {
      for (int x = 0; x < c.picture_size; ++x) {
        Rgb colour = x < c.picture_size / 2 ? Rgb{255, 255, 255} : Rgb{254, 255, 255};
        // The bottom quarter is a red bar, e.g. rows 12 to 15 of a 16-pixel frame.
        if (y >= c.picture_size * 3 / 4) colour = {200, 0, 0};
        frame.set_pixel(x, y, colour);
      }
    }
    AlphaBitmap picture(frame);
    // Both bounds are pure white, so only the white half may turn transparent. The (254, 255, 255)
    // half must stay opaque.
    SetTransparentColors(picture, {255, 255, 255}, {255, 255, 255}, 0);
    FileParameters parameters;
    parameters.icon_size = c.icon_size;
    parameters.icon_bit_count = c.bits;
    const std::string path = folder.File("icon.ico");
    WriteImageFile(path, picture, parameters, ImageFileFormat::kIcon);
    const testing::PillowView view = ReadWithPillow(path);
    EXPECT_EQ(view.fact("format"), "ICO");
    EXPECT_EQ(view.fact("entries"), "1");
    EXPECT_EQ(view.fact("bits"), std::to_string(c.bits));
    EXPECT_EQ(view.fact("size"), std::to_string(c.icon_size) + " " + std::to_string(c.icon_size));
    // Alpha holds one byte per icon pixel, row by row, which the index arithmetic below relies on.
    ASSERT_EQ(view.alpha.size(), static_cast<std::size_t>(c.icon_size * c.icon_size));
    // Sample away from the seams, where resampling may mix the halves.
    const int s = c.icon_size;
    auto alpha = [&](int x, int y) { return int{view.alpha[static_cast<std::size_t>(y) * s + x]}; };
    // For s = 32, these sample (4, 8) in the white half (clear), (27, 8) in the near-white half
    // (opaque) and (4, 31) in the red bar (opaque).
    EXPECT_EQ(alpha(s / 8, s / 4), 0);
    EXPECT_EQ(alpha(s - 1 - s / 8, s / 4), 255);
    EXPECT_EQ(alpha(s / 8, s - 1), 255);
    // This is the byte offset of pixel (s - 1 - s/8, s/4) at three bytes per pixel, e.g. (8 * 32 +
    // 27) * 3 = 849 for s = 32. The +1 selects green, which must stay light.
    const std::size_t near_white = (static_cast<std::size_t>(s / 4) * s + (s - 1 - s / 8)) * 3;
    EXPECT_GE(view.rgb[near_white + 1], 240);
  }
}

// Alpha kept: PNG, TIFF and Targa as 32-bit RGBA, GIF by one transparent entry (pixels below
// half opacity clear, the rest opaque), also when the colours fill a whole palette.
TEST(Writers, AlphaIsKeptByPngTiffTargaAndGif) {
  if (testing::PillowPython().empty()) GTEST_SKIP() << "Pillow is not installed";
  testing::TemporaryFolder folder;
  struct Case {
    const char* file;
    ImageFileFormat format;
    std::function<void(FileParameters&)> set;
    const char* mode;
    bool exact_alpha;  // otherwise two levels, by kGifAlphaThreshold
  };
  const Case cases[] = {
      {"a.png", ImageFileFormat::kPng, [](FileParameters&) {}, "RGBA", true},
      {"a.tif", ImageFileFormat::kTiff, [](FileParameters& p) { p.tiff_compression = TiffCompression::kLzw; },
       "RGBA", true},
      {"b.tif", ImageFileFormat::kTiff, [](FileParameters& p) { p.tiff_compression = TiffCompression::kNone; },
       "RGBA", true},
      {"a.tga", ImageFileFormat::kTarga, [](FileParameters& p) { p.tga_compressed = true; }, "RGBA", true},
      {"b.tga", ImageFileFormat::kTarga, [](FileParameters& p) { p.tga_compressed = false; }, "RGBA", true},
      {"a.gif", ImageFileFormat::kGif, [](FileParameters&) {}, "P", false},
  };
  // The pass with the gradient makes the GIF writer fit more colours than its palette, beside the
  // one transparent entry.
  for (const bool full_palette : {false, true}) {
    // Few colours, or a gradient of far more than 256; alpha runs 0..255 along each row.
    const Bitmap colour = full_palette ? testing::GradientPicture(64, 40) : testing::FewColourPicture(64, 40, 6);
    AlphaBitmap picture(colour);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) picture.set_alpha(x, y, static_cast<std::uint8_t>(x * 4 + (x == 63 ? 3 : 0)));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (full_palette ? " gradient" : " few colours"));
      FileParameters parameters;
      c.set(parameters);
      const std::string path = folder.File(c.file);
      WriteImageFileWithAlpha(path, picture, parameters, c.format);
      const testing::PillowView view = ReadWithPillow(path);
      EXPECT_EQ(view.fact("mode"), c.mode);
      ASSERT_EQ(view.alpha.size(), 64u * 40u);
      int wrong_alpha = 0, wrong_colour = 0;
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) {
          const std::size_t at = static_cast<std::size_t>(y) * 64 + x;
          // For GIF the expected alpha is two-level: below kGifAlphaThreshold becomes 0, anything
          // else 255.
          const int expected = c.exact_alpha ? picture.alpha(x, y)
                                             : (picture.alpha(x, y) < kGifAlphaThreshold ? 0 : 255);
          wrong_alpha += view.alpha[at] != expected;
          // The colour of a fully transparent pixel is not checked.
          if (expected == 0) continue;
          const Rgb want = colour.pixel(x, y);
          const int error = std::abs(view.rgb[3 * at] - want.r) + std::abs(view.rgb[3 * at + 1] - want.g) +
                            std::abs(view.rgb[3 * at + 2] - want.b);
          // Only GIF with the gradient may miss, by up to 48 summed over the three channels,
          // because its colours must be fitted to a palette. Every other case must match exactly.
          wrong_colour += error > (c.exact_alpha || !full_palette ? 0 : 48);
        }
      }
      EXPECT_EQ(wrong_alpha, 0);
      EXPECT_EQ(wrong_colour, 0);
    }
  }
  // Formats without alpha say so.
  EXPECT_THROW(WriteImageFileWithAlpha(folder.File("a.jpg"), AlphaBitmap(testing::FewColourPicture(8, 8, 3)), {}, ImageFileFormat::kJpeg),
               ImagingError);
  // A TIFF with JPEG compression must also refuse alpha, even though TIFF itself accepted RGBA
  // above.
  FileParameters jpeg_tiff;
  jpeg_tiff.tiff_compression = TiffCompression::kJpeg;
  EXPECT_THROW(WriteImageFileWithAlpha(folder.File("c.tif"), AlphaBitmap(testing::FewColourPicture(8, 8, 3)), jpeg_tiff, ImageFileFormat::kTiff),
               ImagingError);
}

}  // namespace
}  // namespace gleam::imaging
