#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "player/geometry.h"
#include "player/swf_error.h"

namespace gleam::player {

// Reads SWF primitives from a bounded byte range. Every read past the end throws SwfError
// naming the offset; bit fields are read most significant bit first.
class SwfReader {
 public:
  SwfReader(const std::uint8_t* data, std::size_t size, std::size_t base_offset = 0)
      : data_(data), size_(size), base_(base_offset) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  std::size_t file_offset() const { return base_ + pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  const std::uint8_t* current() const { return data_ + pos_; }

  std::uint8_t U8();
  std::uint16_t U16();
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32();
  double Fixed8();  // signed 8.8
  void Skip(std::size_t count);
  // A sub-reader over the next `count` bytes, which this reader skips.
  SwfReader Sub(std::size_t count);
  std::string String();  // zero-terminated; a missing terminator ends at the range's end

  std::uint32_t UB(int bits);
  std::int32_t SB(int bits);
  double FB(int bits) { return SB(bits) / 65536.0; }
  void Align() { bits_left_ = 0; }

  TwipsRect Rect();
  Matrix ReadMatrix();
  ColorTransform Cxform(bool with_alpha);
  Rgba Rgb();
  Rgba RgbaColour();

  [[noreturn]] void Fail(const std::string& what) const;

 private:
  void Need(std::size_t count) const;

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t base_;
  std::size_t pos_ = 0;
  std::uint8_t bit_byte_ = 0;
  int bits_left_ = 0;
};

}  // namespace gleam::player
