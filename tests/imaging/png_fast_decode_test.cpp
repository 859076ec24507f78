// The fast PNG path against pictures written by libpng itself with each row filter, and the
// files it must leave to libpng.

#include "imaging/png_fast_decode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/png_reader.h"

namespace gleam::imaging {
namespace {

// Defaults describe an 8-bit RGB picture, not interlaced, whose rows libpng may filter with any
// filter it chooses.
struct PngKind {
  int colour_type = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  int filter = PNG_ALL_FILTERS;
  bool interlaced = false;
};

// Pixel (x, y) as stored: a colour field that gives every filter something to predict.
std::uint8_t Sample(int x, int y, int channel) {
  // The uint8_t cast wraps values modulo 256. The x*y term varies the steps between neighbours, so
  // no filter predicts perfectly; for example Sample(2, 3, 0) = 14 + 9 + 6 = 29.
  return static_cast<std::uint8_t>(x * (7 + channel) + y * (3 + 2 * channel) + (x * y) % 11);
}

// Encodes the sample field with libpng into memory. The write callback appends each block libpng
// produces to the vector passed as its I/O pointer, and no flush function is needed.
std::vector<std::uint8_t> WritePng(int width, int height, const PngKind& kind) {
  std::vector<std::uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, kind.depth, kind.colour_type,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filter);
  // An alpha channel, when present, is filled from Sample with channel 3 but never checked, since
  // ExpectSamples compares only R, G and B.
  const int channels = kind.colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  // A 16-bit sample repeats its byte, v*257. Reducing it to 8 bits by the high byte or by scaling
  // both give back v, so ExpectSamples can check either depth.
  const int bytes_per_sample = kind.depth / 8;
  std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(width * channels * bytes_per_sample));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        for (int b = 0; b < bytes_per_sample; ++b) rows[y][(x * channels + c) * bytes_per_sample + b] = Sample(x, y, c);
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// Compares every decoded pixel with Sample; ASSERT stops at the first wrong pixel instead of
// reporting hundreds.
void ExpectSamples(const Bitmap& picture, int width, int height) {
  ASSERT_EQ(picture.width(), width);
  ASSERT_EQ(picture.height(), height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb expected{Sample(x, y, 0), Sample(x, y, 1), Sample(x, y, 2)};
      ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(PngFastDecode, EveryRowFilterOfRgbAndRgbaGivesTheStoredSamples) {
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                         PNG_ALL_FILTERS};
  for (const int colour : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
    for (const int filter : filters) {
      SCOPED_TRACE("colour " + std::to_string(colour) + " filter " + std::to_string(filter));
      // The odd size 37x23 gives rows of 111 or 148 bytes, and with every filter allowed libpng
      // may mix filter types between rows of one file.
      const std::vector<std::uint8_t> file = WritePng(37, 23, {colour, 8, filter, false});
      std::optional<Bitmap> fast = DecodeCommonPng(file);
      ASSERT_TRUE(fast.has_value());
      ExpectSamples(*fast, 37, 23);
    }
  }
}

// Other kinds go to libpng, which reads them as before.
TEST(PngFastDecode, LeavesOtherKindsToLibpng) {
  const PngKind others[] = {
      {PNG_COLOR_TYPE_RGB, 16, PNG_ALL_FILTERS, false},
      {PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, true},
      {PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_PAETH, true},
  };
  for (const PngKind& kind : others) {
    const std::vector<std::uint8_t> file = WritePng(19, 9, kind);
    // These kinds must be refused by the fast path, yet libpng still decodes them to the same
    // samples.
    EXPECT_FALSE(DecodeCommonPng(file).has_value());
    ExpectSamples(DecodePng(file), 19, 9);
  }
}

// A damaged or cut file is not decoded here; libpng then gives its error.
TEST(PngFastDecode, DamagedFilesGetLibpngsError) {
  const std::vector<std::uint8_t> good = WritePng(30, 20, {});
  std::size_t idat = 0;
  // Starts after the 8-byte PNG signature and stops while four bytes remain to compare. idat stays
  // 0 when no IDAT chunk is found, which the assertion below catches.
  for (std::size_t i = 8; i + 4 < good.size(); ++i) {
    if (std::memcmp(&good[i], "IDAT", 4) == 0) {
      idat = i;
      break;
    }
  }
  ASSERT_GT(idat, 0u);
  std::vector<std::uint8_t> flipped = good;
  flipped[idat + 10] ^= 0x40;  // inside the compressed data: the chunk checksum no longer fits
  // Dropping 20 bytes removes the 12-byte IEND chunk and eight bytes before it, cutting into the
  // chunk that precedes it.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 20);
  for (const auto& damaged : {flipped, cut}) {
    // Both damaged files must be refused by the fast path, so that DecodePng reports libpng's
    // error as ImagingError.
    EXPECT_FALSE(DecodeCommonPng(damaged).has_value());
    EXPECT_THROW(DecodePng(damaged), ImagingError);
  }
}

}  // namespace
}  // namespace gleam::imaging
