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
  for (const Case c : {Case{1, 1, 1, true}, Case{300, 200, 1, true}, Case{97, 61, 2, false}, Case{400, 300, 3, true},
                       Case{640, 480, 4, false}, Case{123, 456, 5, true}, Case{500, 400, 7, false},
                       Case{550, 400, 8, false}, Case{700, 500, 8, true}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bpp " << c.bits_per_pixel);
    const int colors = 1 << c.bits_per_pixel;
    const std::vector<std::uint8_t> indices = c.noise ? testing::RandomIndices(c.width, c.height, colors, seed++)
                                                      : testing::CartoonIndices(c.width, c.height, colors, seed++);
    std::ostringstream ours;
    TLZWEncoder().Compress(ours, c.bits_per_pixel, c.width, c.height, false, indices.data(), colors);
    EXPECT_TRUE(ours.str() == GiflibImageData(indices, c.width, c.height, c.bits_per_pixel));
  }
}

}  // namespace
}  // namespace gleam::gif
