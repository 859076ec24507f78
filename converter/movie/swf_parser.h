#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gleam::movie {

// Raised when the movie file cannot be read or its compressed header (zlib "CWS" or LZMA
// "ZWS") is corrupt.
class MovieError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The frame rectangle of a movie in twips (1/20 pixel), in the order left, top, right,
// bottom. The file stores Xmin, Xmax, Ymin, Ymax.
struct header_rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const header_rect&, const header_rect&) = default;
};

// Reads the frame rectangle from the first bytes of an SWF file; create one per read.
class TSWFParser {
 public:
  // "CWS" movies are inflated, "ZWS" movies decoded with LZMA, anything else read as it
  // stands. Throws MovieError when the file cannot be opened or its compressed start is
  // corrupt.
  header_rect ReadFrameRect(const std::string& path);

  // Reads the rectangle from header bytes already in memory (`bytes` starts at file
  // offset 0 and may be shorter than 8 + 256 bytes). Same rules as ReadFrameRect.
  header_rect ReadFrameRectFromBytes(const std::vector<std::uint8_t>& bytes);

  // The next n bits (0..31), most significant bit first, unsigned or sign-extended.
  // Bits beyond the end of the data read as zero.
  std::uint32_t ReadUB(int n);
  std::int32_t ReadSB(int n);

 private:
  header_rect DecodeRect(std::vector<std::uint8_t> header_bytes);
  std::uint8_t NextByte();

  std::uint8_t current_byte_ = 0;
  int bits_left_ = 0;
  std::vector<std::uint8_t> source_;  // header bytes from file offset 8 on
  std::size_t position_ = 0;
};

}  // namespace gleam::movie
