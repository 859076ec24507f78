/*
 * Checks the file readers three ways. Pictures our own writers encode must read back exactly.
 * Files made by ImageMagick must read as ImageMagick itself reads them. Cut or forged files must
 * end in ImagingError rather than a crash or an oversized picture. JPEG alone is compared within a
 * tolerance, since it is lossy.
 */
#include <gtest/gtest.h>

#include "imaging/bmp_reader.h"
#include "imaging/bmp_writer.h"
#include "imaging/file_output.h"
#include "imaging/gif_reader.h"
#include "imaging/gif_writer.h"
#include "imaging/image_file.h"
#include "imaging/jpeg_reader.h"
#include "imaging/jpeg_writer.h"
#include "imaging/png_reader.h"
#include "imaging/png_writer.h"
#include "tests/imaging/independent_decoder.h"
#include "tests/imaging/test_pictures.h"

namespace gleam::imaging {
namespace {

TEST(Readers, ReadBackWhatTheWritersWroteAndRecogniseTheFormatByContent) {
  testing::TemporaryFolder folder;
  const Bitmap few = testing::FewColourPicture(23, 11, 16);
  const Bitmap gradient = testing::GradientPicture(23, 11);
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    Bitmap expected;
  };
  // Indexed encodings are compared after ToBgr24, so only the colours matter, not the palette
  // order the writer chose.
  const Case cases[] = {
      {"a.png", EncodePng(gradient, {PixelFormat::Bgr24}), gradient},
      {"b.png", EncodePng(few, {PixelFormat::Indexed4}), few},
      {"a.bmp", EncodeBmp(gradient, {PixelFormat::Bgr24, false}), gradient},
      {"b.bmp", EncodeBmp(few, {PixelFormat::Indexed4, false}), few},
      {"c.bmp", EncodeBmp(few, {PixelFormat::Indexed8, true}), few},
      {"d.bmp", EncodeBmp(testing::BlackWhitePicture(9, 3), {PixelFormat::Indexed1, false}),
       testing::BlackWhitePicture(9, 3)},
      {"a.gif", EncodeGif(few), few},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder.File(c.file);
    WriteFileAtomically(path, c.bytes);
    EXPECT_EQ(ToBgr24(ReadImageFile(path)), c.expected);
  }
  // At quality 95 a round trip may change each byte by at most 12. Bytes are compared across the
  // whole buffer, which relies on both pictures sharing one pixel layout.
  const Bitmap jpeg = DecodeJpeg(EncodeJpeg(gradient, {95, std::nullopt}));
  ASSERT_EQ(jpeg.width(), gradient.width());
  int worst = 0;
  for (std::size_t i = 0; i < jpeg.byte_size(); ++i)
    worst = std::max(worst, std::abs(jpeg.data()[i] - gradient.data()[i]));
  EXPECT_LE(worst, 12);
  // A .png name with text inside must still fail, so the name alone does not make a file readable.
  WriteFileAtomically(folder.File("text.png"), std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(ReadImageFile(folder.File("text.png")), ImagingError);
}

TEST(Readers, ReadFilesMadeByImageMagick) {
  if (!testing::HaveCommand("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  testing::TemporaryFolder folder;
  const std::string source = folder.File("source.ppm");
  // A 17x9 red-to-blue gradient written as PPM, so every converted file starts from the same
  // pixels.
  ASSERT_EQ(testing::RunCommand("convert -size 17x9 gradient:red-blue " + source), 0);
  const std::vector<std::uint8_t> expected = testing::ReadRgbWithImageMagick(source);
  for (const char* name : {"top-down.bmp", "plain.png", "first.gif", "interlaced.gif", "bottom-up.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.File(name);
    const std::string file(name);
    // Only two files get extra options, rows stored top-down for one BMP and interlacing for one
    // GIF, so the readers meet both row orders and interlaced GIF data.
    const std::string options = std::string("-depth 8 ") +
                                (file == "top-down.bmp" ? "-define bmp:top-down=true " : "") +
                                (file == "interlaced.gif" ? "-interlace GIF " : "");
    ASSERT_EQ(testing::RunCommand("convert " + source + " " + options + path), 0);
    // Each file is compared with ImageMagick's reading of that same file, not with the source,
    // since converting to GIF may change colours to fit a palette.
    const std::vector<std::uint8_t> reference = testing::ReadRgbWithImageMagick(path);
    EXPECT_EQ(testing::RgbBytes(ReadImageFile(path)), reference);
  }
}

TEST(Readers, DamagedFilesRaiseErrorsInsteadOfCrashing) {
  const Bitmap picture = testing::GradientPicture(40, 30);
  const std::vector<std::vector<std::uint8_t>> files = {
      EncodePng(picture, {PixelFormat::Bgr24}), EncodeBmp(picture, {PixelFormat::Bgr24, false}),
      EncodeJpeg(picture, {80, std::nullopt}), EncodeGif(picture)};
  using Decoder = Bitmap (*)(std::span<const std::uint8_t>);
  // Decoders are listed in the same order as the files, so each file goes to its own decoder.
  const Decoder decoders[] = {DecodePng, DecodeBmp, DecodeJpeg, DecodeGif};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::vector<std::uint8_t>& whole = files[i];
    // Each file is cut to nothing, to a few header bytes, to 30 bytes and to half its length.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{30}, whole.size() / 2}) {
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
      // A cut file may either raise ImagingError or decode partially at full width; any other
      // exception fails the test.
      try {
        const Bitmap partial = decoders[i](cut);
        EXPECT_EQ(partial.width(), picture.width());  // a decoder may show what it has
      } catch (const ImagingError&) {
      }
    }
  }
  // A BMP header claiming a huge picture in a small file.
  std::vector<std::uint8_t> bmp = files[1];
  // In a BMP header the width is stored little-endian from offset 18 and the height from offset
  // 22. The first edit makes the 40-pixel width 65535; the second overwrites the height's two low
  // bytes.
  bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0x00;
  EXPECT_THROW(DecodeBmp(bmp), ImagingError);
  bmp = files[1];
  bmp[22] = 0xFF, bmp[23] = 0x7F;
  EXPECT_THROW(DecodeBmp(bmp), ImagingError);
  // A GIF asking for a 65535 x 65535 screen and image in a few bytes.
  const std::vector<std::uint8_t> huge_gif = {'G',  'I',  'F', '8',  '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF,
                                              0,    0,    0,   0x2C, 0,   0,   0,    0,    0xFF, 0xFF,
                                              0xFF, 0xFF, 0,   8,    1,   0,   0,    0x3B};
  EXPECT_THROW(DecodeGif(huge_gif), ImagingError);
  // Failures for which giflib sets no error code: the file ends after the image
  // descriptor, or the image asks for an LZW code size beyond 11 bits.
  const std::vector<std::uint8_t> gif_header = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0,
                                                0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0};
  std::vector<std::uint8_t> wide_codes = gif_header;
  wide_codes.insert(wide_codes.end(), {12, 1, 0, 0, 0x3B});
  // Both must raise ImagingError whose message contains the GIF reader's text; returning a picture
  // counts as a failure.
  for (const auto& damaged : {gif_header, wide_codes}) {
    try {
      DecodeGif(damaged);
      ADD_FAILURE() << "a damaged GIF decoded";
    } catch (const ImagingError& error) {
      EXPECT_NE(std::string(error.what()).find("Cannot read the GIF file"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace gleam::imaging
