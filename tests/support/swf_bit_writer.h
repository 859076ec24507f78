/*
 * Packs SWF fields into a byte vector. Bits shifts values in most significant bit first and stores
 * each byte once eight bits are held. Every byte-level write (U8, Append, String, Take) first pads
 * the partial byte with zero low bits. Multi-byte integers are built from U8 calls, so they come
 * out little-endian and always start on a byte boundary.
 */
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/support/swf_writer.h"

namespace gleam::test_support {

// Writes SWF fields: bit fields most significant bit first, byte-aligned little-endian
// integers and strings.
class SwfBitWriter {
 public:
  // Takes the low `count` bits of `value`, top one first; a count of 0 writes nothing.
  void Bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1u));
      if (++used_ == 8) Flush();
    }
  }
  void Signed(std::int32_t value, int count) { Bits(static_cast<std::uint32_t>(value), count); }
  void Align() {
    if (used_ > 0) {
      // With 3 bits held, 101 becomes 10100000 before the byte is stored.
      current_ = static_cast<std::uint8_t>(current_ << (8 - used_));
      Flush();
    }
  }
  void U8(std::uint32_t v) {
    Align();
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void U16(std::uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // 16.16 fixed point, so 1.5 becomes 98304.
  void Fixed(double v) { U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0)))); }
  void Fixed8(double v) { U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 256.0)))); }
  void Float(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void Rgba(SwfRgba c) {
    Rgb(c);
    U8(c.a);
  }
  void Rgb(SwfRgba c) {
    U8(c.r);
    U8(c.g);
    U8(c.b);
  }
  void Append(const Bytes& bytes) {
    Align();
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void String(const std::string& s) {
    Align();
    out_.insert(out_.end(), s.begin(), s.end());
    out_.push_back(0);
  }
  std::size_t size() const { return out_.size(); }
  Bytes Take() {
    Align();
    return std::move(out_);
  }

 private:
  void Flush() {
    out_.push_back(current_);
    current_ = 0;
    used_ = 0;
  }
  Bytes out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// The fewest bits that hold `v` as a signed bit field.
inline int SignedBitsFor(std::int64_t v) {
  // Widens from 1 until v lies in [-2^(bits-1), 2^(bits-1)), capped at 32: 0 and -1 need 1 bit, 1
  // needs 2, 100 needs 8.
  int bits = 1;
  while (bits < 32 && (v < -(std::int64_t{1} << (bits - 1)) || v >= (std::int64_t{1} << (bits - 1)))) ++bits;
  return bits;
}

}  // namespace gleam::test_support
