#include "converter/gif/lzw_encoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "converter/gif/gif_exception.h"
#include "tests/gif/index_patterns.h"

namespace gleam::gif {
namespace {

std::string Encode(const std::vector<std::uint8_t>& indices, int bits_per_pixel, int width, int height,
                   int color_limit, TGIFEncoding encoding = encLZW) {
  std::ostringstream stream;
  CreateEncoder(encoding)->Compress(stream, bits_per_pixel, width, height, false, indices.data(),
                                    color_limit);
  return stream.str();
}

struct Code {
  int value;
  int width;
};

// Reads image data (minimum code size, sub-blocks, terminator) back into codes, widening
// the code size as a GIF decoder does.
std::vector<Code> ReadCodes(const std::string& data) {
  const int min_code_size = static_cast<std::uint8_t>(data.at(0));
  std::string stream;
  std::size_t position = 1;
  for (;;) {
    const int length = static_cast<std::uint8_t>(data.at(position));
    if (length == 0) break;
    stream += data.substr(position + 1, length);
    position += 1 + length;
  }
  EXPECT_EQ(position + 1, data.size()) << "bytes after the block terminator";

  const int clear = 1 << min_code_size, eoi = clear + 1;
  int width = min_code_size + 1;
  int codes_since_clear = 0;
  std::vector<Code> codes;
  std::uint64_t bits = 0;
  int pending = 0;
  std::size_t next_byte = 0;
  for (;;) {
    while (pending < width && next_byte < stream.size()) {
      bits |= std::uint64_t(static_cast<std::uint8_t>(stream[next_byte++])) << pending;
      pending += 8;
    }
    if (pending < width) break;
    const int code = static_cast<int>(bits & ((1u << width) - 1));
    bits >>= width;
    pending -= width;
    codes.push_back({code, width});
    if (code == eoi) break;
    if (code == clear) {
      width = min_code_size + 1;
      codes_since_clear = 0;
      continue;
    }
    ++codes_since_clear;
    if (clear + 2 + codes_since_clear - 1 > (1 << width) - 1 && width < 12) ++width;
  }
  return codes;
}

TEST(LzwEncoder, OnePixelFrameGivesTheDocumentedBytes) {
  EXPECT_EQ(Encode({0}, 2, 1, 1, 4), std::string("\x02\x02\x44\x01\x00", 5));
}

TEST(LzwEncoder, CodeSizesFollowTheColourCount) {
  struct Case {
    int bits_per_pixel;
    int min_code_size;
    int clear;
    int initial_width;
  };
  for (const Case c : {Case{1, 2, 4, 3}, Case{2, 2, 4, 3}, Case{3, 3, 8, 4}, Case{8, 8, 256, 9}}) {
    SCOPED_TRACE(c.bits_per_pixel);
    const std::vector<std::uint8_t> pixels = {1, 0, 1, 1, 0};
    const std::string data = Encode(pixels, c.bits_per_pixel, 5, 1, 2);
    EXPECT_EQ(data.front(), c.min_code_size);
    const std::vector<Code> codes = ReadCodes(data);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front().value, c.clear);
    EXPECT_EQ(codes.front().width, c.initial_width);
    EXPECT_EQ(codes.back().value, c.clear + 1);
    // The first free code is clear + 2: the repeated pair "1 0" is sent as it.
    EXPECT_EQ(codes[3].value, 1);
    EXPECT_EQ(codes[4].value, c.clear + 2);
  }
}

TEST(LzwEncoder, FullTableEmitsClearAtTwelveBitsThenNineBitCodes) {
  // Noise at 8 bits per pixel needs far more than 3837 table entries.
  const std::vector<std::uint8_t> pixels = testing::RandomIndices(200, 100, 256, 7);
  const std::vector<Code> codes = ReadCodes(Encode(pixels, 8, 200, 100, 256));
  int clears_checked = 0;
  for (std::size_t i = 1; i + 1 < codes.size(); ++i) {
    if (codes[i].value != 256) continue;
    // Codes 258..4094 are assigned before the clear: 3837 codes after the initial clear.
    EXPECT_EQ(codes[i - 1].width, 12);
    EXPECT_EQ(codes[i].width, 12);
    EXPECT_EQ(codes[i + 1].width, 9);
    ++clears_checked;
  }
  EXPECT_GE(clears_checked, 2);
  // The first clear follows exactly 3838 codes after the initial clear: one for every
  // assigned code 258..4094 plus the code emitted when the table was full.
  std::size_t first = 1;
  while (codes[first].value != 256) ++first;
  EXPECT_EQ(first - 1, 3838u);
  for (const Code& code : codes) EXPECT_NE(code.value, 4095);
}

TEST(LzwEncoder, IndexAtTheColourLimitFails) {
  const std::vector<std::uint8_t> pixels = {0, 1, 215, 216, 3};
  std::ostringstream stream;
  TLZWEncoder encoder;
  try {
    encoder.Compress(stream, 8, 5, 1, false, pixels.data(), 216);
    FAIL() << "no exception";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Color not in color table");
  }
  // Minimum code size, then one flushed sub-block of the whole bytes so far, no terminator:
  // clear, 0 and 1 at 9 bits are 27 bits (215 is still the pending prefix), 3 whole bytes.
  const std::string data = stream.str();
  ASSERT_EQ(data.size(), 1u + 1u + 3u);
  EXPECT_EQ(data[1], 3);
}

TEST(LzwEncoder, BytesBeforeABadIndexDeepInTheFrameReachTheStream) {
  // In dithered (a code every few pixels) and flat pictures alike, every whole byte of the
  // codes emitted before the bad index is in the stream.
  const int width = 512, height = 200;
  const std::vector<std::uint8_t> dithered = testing::DitheredIndices(width, height, 6, false, 5);
  const std::vector<std::uint8_t> flat(static_cast<std::size_t>(width) * height, 7);
  for (const auto* picture : {&dithered, &flat}) {
    for (const std::size_t position : {std::size_t{70001}, std::size_t{width * height - 1}}) {
      std::vector<std::uint8_t> pixels = *picture;
      const std::string good = Encode(pixels, 8, width, height, 216);
      pixels[position] = 216;
      std::ostringstream stream;
      EXPECT_THROW(TLZWEncoder().Compress(stream, 8, width, height, false, pixels.data(), 216), GIFException);
      const std::string cut = stream.str();
      // Whole sub-blocks as in the good data, then a shorter one with the same bytes.
      const std::size_t full_blocks = (cut.size() - 2) / 256;
      const std::size_t last_length_at = 1 + 256 * full_blocks;
      ASSERT_LT(last_length_at, cut.size());
      EXPECT_EQ(static_cast<std::uint8_t>(cut[last_length_at]), cut.size() - last_length_at - 1);
      std::string expected = good.substr(0, cut.size());
      expected[last_length_at] = cut[last_length_at];
      EXPECT_TRUE(cut == expected) << "bad index at " << position;
      // As many bytes as the codes before the bad index fill: those of the pixels before it,
      // without their last string's code and the end-of-information code.
      const std::vector<std::uint8_t> before(picture->begin(), picture->begin() + position);
      const std::vector<Code> codes = ReadCodes(Encode(before, 8, static_cast<int>(position), 1, 216));
      int bits = 0;
      for (std::size_t i = 0; i + 2 < codes.size(); ++i) bits += codes[i].width;
      const std::size_t data_bytes = cut.size() - 1 - full_blocks - 1;
      EXPECT_EQ(data_bytes, static_cast<std::size_t>(bits / 8)) << "bad index at " << position;
    }
  }
}

TEST(LzwEncoder, FirstIndexIsCheckedToo) {
  const std::vector<std::uint8_t> pixels = {2};
  EXPECT_THROW(Encode(pixels, 1, 1, 1, 2), GIFException);
}

TEST(LzwEncoder, EmptyFrameWritesOnlyEndOfInformation) {
  // 3-bit end-of-information code 5 in one byte.
  EXPECT_EQ(Encode({}, 2, 0, 0, 4), std::string("\x02\x01\x05\x00", 4));
  std::ostringstream stream;
  TLZWEncoder().Compress(stream, 2, 3, 3, false, nullptr, 4);
  EXPECT_EQ(stream.str(), std::string("\x02\x01\x05\x00", 4));
}

TEST(GifWriter, SubBlocksHoldAtMost255Bytes) {
  struct Case {
    int bytes;
    std::vector<int> block_lengths;
  };
  for (const Case& c : {Case{0, {}}, Case{1, {1}}, Case{254, {254}}, Case{255, {255}}, Case{256, {255, 1}},
                        Case{510, {255, 255}}, Case{511, {255, 255, 1}}}) {
    SCOPED_TRACE(c.bytes);
    std::ostringstream stream;
    {
      TGIFWriter writer(stream);
      for (int i = 0; i < c.bytes; ++i) writer.WriteByte(static_cast<std::uint8_t>(i));
    }
    const std::string out = stream.str();
    std::vector<int> lengths;
    int data_seen = 0;
    for (std::size_t position = 0; position < out.size();) {
      const int length = static_cast<std::uint8_t>(out[position]);
      lengths.push_back(length);
      for (int i = 0; i < length; ++i, ++data_seen) {
        EXPECT_EQ(static_cast<std::uint8_t>(out[position + 1 + i]), static_cast<std::uint8_t>(data_seen));
      }
      position += 1 + length;
    }
    EXPECT_EQ(lengths, c.block_lengths);
  }
}

TEST(GifWriter, ReadingAndSeekingAreInvalid) {
  std::ostringstream stream;
  TGIFWriter writer(stream);
  std::uint8_t byte = 0;
  try {
    writer.Read(&byte, 1);
    FAIL();
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Invalid stream operation");
  }
  EXPECT_THROW(writer.Seek(0, 0), GIFException);
}

TEST(HashTable, ProbesByDoublingModuloThePrime) {
  EXPECT_EQ(THashTable::NextSlot(0), 8008);
  EXPECT_EQ(THashTable::NextSlot(1), 2);
  EXPECT_EQ(THashTable::NextSlot(5000), 10000 - 8009);
  EXPECT_EQ(THashTable::HomeSlot(0x12345), (0x12345 ^ 0x1234) % 8009);
}

TEST(HashTable, HoldsAFullLzwTableOfCollidingKeys) {
  THashTable table;
  // 3837 entries, as many as one LZW table ever holds.
  std::vector<std::uint32_t> keys;
  for (std::uint32_t i = 0; i < 3837; ++i) keys.push_back(i * 263);
  for (std::size_t i = 0; i < keys.size(); ++i) table.Insert(keys[i], static_cast<int>(258 + i));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(table.Lookup(keys[i]), static_cast<int>(258 + i));
  EXPECT_EQ(table.Lookup(0xFFFFE), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(keys[0]), -1);
}

}  // namespace
}  // namespace gleam::gif
