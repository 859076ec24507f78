/*
 * Checks that the parser reads an SWF header's frame rectangle, whether it comes from a file or
 * from bytes in memory, across signatures, compression schemes, bit widths, truncated input and
 * corrupt data. Each case builds a header with Header() and either writes it to a temporary file
 * with WriteTemp() or passes it straight to ReadFrameRectFromBytes(). Results are compared as
 * header_rect in left, top, right, bottom order, and pixel sizes come from dividing twips by 20.
 */
#include "converter/movie/swf_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/swf_writer.h"

namespace gleam::movie {
namespace {

using test_support::Bytes;

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  // Every file goes into the same temporary folder under a fixed prefix, so reusing a name
  // overwrites the earlier file. The stream is flushed and closed as the function returns, before
  // the caller opens the path.
  const auto path = std::filesystem::temp_directory_path() / ("gleam_swf_parser_" + name);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

Bytes Header(const char* signature, const Bytes& after_offset_8) {
  // Bytes 0-2 take the signature and byte 3 a version of 10. Bytes 4-7, the file length, stay
  // zero, and the body starts at offset 8.
  Bytes bytes(8 + after_offset_8.size(), 0);
  for (int i = 0; i < 3; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(signature[i]);
  bytes[3] = 10;
  std::copy(after_offset_8.begin(), after_offset_8.end(), bytes.begin() + 8);
  return bytes;
}

// The 550 x 400 movie of the format's worked example: 78 00 05 5F 00 00 0F A0 00.
const Bytes kExampleRect = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x18, 0x01, 0x00};

TEST(TSWFParser, DecodesTheWorkedExample) {
  TSWFParser parser;
  const header_rect rect = parser.ReadFrameRect(WriteTemp("example.swf", Header("FWS", kExampleRect)));
  EXPECT_EQ(rect, (header_rect{0, 0, 11000, 8000}));
  EXPECT_EQ((rect.right - rect.left) / 20, 550);
  EXPECT_EQ((rect.bottom - rect.top) / 20, 400);
}

TEST(TSWFParser, SignatureDecidesCompressionAfterUpperCasing) {
  const Bytes packed = test_support::ZlibCompress(kExampleRect);
  struct Case {
    const char* signature;
    Bytes body;
  } cases[] = {{"CWS", packed},       {"cws", packed},       {"Cws", packed},
               {"FWS", kExampleRect}, {"ABC", kExampleRect}, {"fws", kExampleRect}};
  // A leading C in either case marks the body as zlib-packed. FWS, fws and even ABC are all read
  // as uncompressed.
  for (const Case& c : cases) {
    TSWFParser parser;
    EXPECT_EQ(parser.ReadFrameRectFromBytes(Header(c.signature, c.body)), (header_rect{0, 0, 11000, 8000}))
        << c.signature;
  }
}

TEST(TSWFParser, RectangleEdgeCases) {
  struct Case {
    std::int32_t xmin, xmax, ymin, ymax;
    int width_pixels;
  } cases[] = {
      {200, 11200, 0, 8000, 550},                   // only the difference counts
      {0, 11019, 0, 8000, 550},                     // truncation, not rounding
      {-1073741824, 1073741823, -5, 5, 107374182},  // 31-bit fields, negative values
      {0, 0, 0, 0, 0},
  };
  // Worked widths: 11200 minus 200 is 11000 twips, or 550 pixels. 11019 / 20 is 550.95, cut to
  // 550. The widest pair spans 2147483647 twips, which still fits in int32 and gives 107374182
  // pixels.
  for (const Case& c : cases) {
    TSWFParser parser;
    const header_rect rect = parser.ReadFrameRectFromBytes(
        Header("FWS", test_support::EncodeRect(c.xmin, c.xmax, c.ymin, c.ymax)));
    // Fields come back as read, in xmin, ymin, xmax, ymax order, with no sorting.
    EXPECT_EQ(rect, (header_rect{c.xmin, c.ymin, c.xmax, c.ymax}));
    EXPECT_EQ((rect.right - rect.left) / 20, c.width_pixels);
  }
}

TEST(TSWFParser, NbitsZeroGivesAnEmptyRectangle) {
  TSWFParser parser;
  // A zero in the five-bit width field ends the rectangle at once, so the 0xFF bytes after it must
  // not become coordinates.
  EXPECT_EQ(parser.ReadFrameRectFromBytes(Header("FWS", {0x00, 0xFF, 0xFF})), (header_rect{0, 0, 0, 0}));
}

TEST(TSWFParser, ReadsOnlyTheBitsAsked) {
  TSWFParser parser;
  // Drive the bit reader through a header whose rectangle uses 3-bit fields.
  // 00011 011 100 111 001 -> nbits 3, 3, -4, -1, 1
  const header_rect rect = parser.ReadFrameRectFromBytes(Header("FWS", {0b00011011, 0b10011100, 0b10000000}));
  // xmax is below xmin here, so an inverted rectangle is kept as it was read.
  EXPECT_EQ(rect, (header_rect{3, -1, -4, 1}));
  // After the rectangle, zero-width reads return zero for both the unsigned and the signed reader.
  EXPECT_EQ(parser.ReadUB(0), 0u);
  EXPECT_EQ(parser.ReadSB(0), 0);
}

TEST(TSWFParser, FileEndingInsideTheRectangleDoesNotFail) {
  TSWFParser parser;
  // The body ends two bytes into the rectangle, yet the call still returns, and the left edge
  // reads 0.
  const header_rect rect = parser.ReadFrameRectFromBytes(Header("FWS", {0x78, 0x00}));
  EXPECT_EQ(rect.left, 0);
  // Input shorter than the three-byte signature gives the empty rectangle rather than an
  // exception.
  EXPECT_EQ(parser.ReadFrameRectFromBytes({'F', 'W'}), (header_rect{0, 0, 0, 0}));
}

TEST(TSWFParser, UnreadableFileAndCorruptZlibRaise) {
  TSWFParser parser;
  // A path that cannot be opened and a zlib stream that fails to inflate both surface as
  // MovieError.
  EXPECT_THROW(parser.ReadFrameRect("/nonexistent/folder/movie.swf"), MovieError);
  const std::string corrupt =
      WriteTemp("corrupt.swf", Header("CWS", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_THROW(parser.ReadFrameRect(corrupt), MovieError);
}

TEST(TSWFParser, ReadsTheStartOfLargeCompressedMovies) {
  // Far more than 256 compressed bytes, so only the start of the stream is in the buffer.
  test_support::SwfWriter writer(960, 700);
  for (int i = 0; i < 2000; ++i) writer.ShowFrame();
  // The same movie is packed both ways, and 960 x 700 pixels is 19200 x 14000 twips.
  for (const auto compression : {test_support::SwfCompression::kZlib, test_support::SwfCompression::kLzma}) {
    const std::string path = WriteTemp("large.swf", writer.Build(compression));
    TSWFParser parser;
    EXPECT_EQ(parser.ReadFrameRect(path), (header_rect{0, 0, 19200, 14000})) << static_cast<int>(compression);
  }
}

TEST(TSWFParser, CorruptOrShortLzmaHeaders) {
  // Properties byte above the largest valid value (225).
  EXPECT_THROW(TSWFParser().ReadFrameRectFromBytes(Header("ZWS", {9, 0, 0, 0, 0xFF, 0, 0, 1, 0, 0, 0})),
               MovieError);
  // A file ending inside the LZMA preamble reads as an empty rectangle, like a short FWS file.
  EXPECT_EQ(TSWFParser().ReadFrameRectFromBytes(Header("ZWS", {9, 0, 0})), (header_rect{0, 0, 0, 0}));
}

}  // namespace
}  // namespace gleam::movie
