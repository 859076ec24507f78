// Our image data must be byte for byte what giflib's encoder writes for the same indices:
// both follow the same GIF LZW variant (clear code first, codes up to 4094, clear when the
// table is full), so any difference is a fault in ours.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "converter/gif/lzw_encoder.h"
#include "tests/gif/index_patterns.h"

namespace gleam::gif {
namespace {

int AppendToString(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
  return count;
}

std::string GiflibImageData(std::vector<std::uint8_t> indices, int width, int height, int bits_per_pixel) {
  std::string file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, AppendToString, &error);
  ColorMapObject* map = GifMakeMapObject(1 << bits_per_pixel, nullptr);
  EGifPutScreenDesc(gif, width, height, bits_per_pixel, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  EGifPutLine(gif, indices.data(), width * height);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  const std::size_t start = 13 + 3 * (std::size_t{1} << bits_per_pixel) + 10;
  return file.substr(start, file.size() - start - 1);  // without the trailer
}

TEST(LzwGiflibMatch, ImageDataIsTheSameAsGiflibs) {
  struct Case {
    int width, height, bits_per_pixel;
    bool noise;
  };
  std::uint32_t seed = 11;
  for (const Case c : {Case{1, 1, 1, true}, Case{300, 200, 1, true}, Case{97, 61, 2, false},
                       Case{400, 300, 3, true}, Case{640, 480, 4, false}, Case{123, 456, 5, true},
                       Case{500, 400, 7, false}, Case{550, 400, 8, false}, Case{700, 500, 8, true}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bpp " << c.bits_per_pixel);
    const int colors = 1 << c.bits_per_pixel;
    const std::vector<std::uint8_t> indices =
        c.noise ? testing::RandomIndices(c.width, c.height, colors, seed++)
                : testing::CartoonIndices(c.width, c.height, colors, seed++);
    std::ostringstream ours;
    TLZWEncoder().Compress(ours, c.bits_per_pixel, c.width, c.height, false, indices.data(), colors);
    EXPECT_TRUE(ours.str() == GiflibImageData(indices, c.width, c.height, c.bits_per_pixel));
  }
}

// Dithered pictures emit a code every few pixels, flat ones rarely and noise almost at every
// pixel. Pictures made of bands of each kind put table clears and code widenings inside
// every kind of content, with and without the colour limit check.
TEST(LzwGiflibMatch, BandsOfFlatDitheredAndNoisyRows) {
  struct Band {
    enum Kind { kFlat, kDithered, kNoise } kind;
    int rows;
  };
  const int width = 512;
  struct Case {
    const char* name;
    int bits_per_pixel;
    int levels;  // of the dithered bands: levels^3 colours, or levels greys for one bit
    std::vector<Band> bands;
  };
  const Case cases[] = {
      {"dithered only", 8, 6, {{Band::kDithered, 400}}},
      {"dithered two colours", 1, 2, {{Band::kDithered, 300}}},
      {"flat, dithered, noise, dithered, flat",
       8,
       6,
       {{Band::kFlat, 20},
        {Band::kDithered, 60},
        {Band::kNoise, 30},
        {Band::kDithered, 90},
        {Band::kFlat, 40}}},
      {"short bands",
       4,
       2,
       {{Band::kDithered, 3}, {Band::kFlat, 9}, {Band::kNoise, 2}, {Band::kDithered, 17}, {Band::kNoise, 1}}},
  };
  std::uint32_t seed = 31;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool grey = c.bits_per_pixel == 1;
    const int colors = grey ? c.levels : c.levels * c.levels * c.levels;
    std::vector<std::uint8_t> indices;
    for (const Band& band : c.bands) {
      std::vector<std::uint8_t> rows;
      switch (band.kind) {
        case Band::kFlat:
          rows.assign(static_cast<std::size_t>(width) * band.rows, static_cast<std::uint8_t>(colors / 3));
          break;
        case Band::kDithered:
          rows = testing::DitheredIndices(width, band.rows, c.levels, grey, seed++);
          break;
        case Band::kNoise: rows = testing::RandomIndices(width, band.rows, colors, seed++); break;
      }
      indices.insert(indices.end(), rows.begin(), rows.end());
    }
    const int height = static_cast<int>(indices.size()) / width;
    // A limit below 2^bits per pixel makes every index checked.
    for (const int limit : {colors, 1 << c.bits_per_pixel}) {
      std::ostringstream ours;
      TLZWEncoder().Compress(ours, c.bits_per_pixel, width, height, false, indices.data(), limit);
      EXPECT_TRUE(ours.str() == GiflibImageData(indices, width, height, c.bits_per_pixel))
          << "limit " << limit;
    }
  }
}

}  // namespace
}  // namespace gleam::gif
