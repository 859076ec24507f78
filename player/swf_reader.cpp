/*
 * Reads SWF primitives from a byte range while tracking a position and a partly used bit byte.
 * Byte-sized reads call Align first, dropping any leftover bits, while bit-field reads continue
 * from the same byte. Every read checks its length through Need, and failures throw SwfError with
 * the file offset, which stays absolute in sub-readers because they carry their base.
 */
#include "player/swf_reader.h"

namespace gleam::player {

void SwfReader::Fail(const std::string& what) const {
  throw SwfError(what + " at offset " + std::to_string(file_offset()));
}

void SwfReader::Need(std::size_t count) const {
  // Comparing against the remaining byte count rather than pos_ + count keeps a huge count from
  // wrapping around.
  if (count > size_ - pos_) Fail("Data ends early");
}

std::uint8_t SwfReader::U8() {
  Align();
  Need(1);
  return data_[pos_++];
}

std::uint16_t SwfReader::U16() {
  Align();
  Need(2);
  // Little-endian: bytes 0x34, 0x12 give 0x1234.
  const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

std::uint32_t SwfReader::U32() {
  // The low half comes first; reading it into a separate statement fixes the order of the two U16
  // calls.
  const std::uint32_t low = U16();
  return low | (static_cast<std::uint32_t>(U16()) << 16);
}

double SwfReader::Fixed8() { return S16() / 256.0; }

void SwfReader::Skip(std::size_t count) {
  Align();
  Need(count);
  pos_ += count;
}

SwfReader SwfReader::Sub(std::size_t count) {
  Align();
  Need(count);
  // The sub-reader's base is this reader's absolute offset, so its errors report file offsets.
  SwfReader sub(data_ + pos_, count, base_ + pos_);
  pos_ += count;
  return sub;
}

std::string SwfReader::String() {
  Align();
  std::string s;
  while (pos_ < size_ && data_[pos_] != 0) s.push_back(static_cast<char>(data_[pos_++]));
  // Steps over the terminator only when one was found; a missing terminator ends the string at the
  // range's end.
  if (pos_ < size_) ++pos_;
  return s;
}

std::uint32_t SwfReader::UB(int bits) {
  if (bits < 0 || bits > 32) Fail("Bad bit field width");
  std::uint64_t value = 0;
  for (int i = 0; i < bits; ++i) {
    if (bits_left_ == 0) {
      Need(1);
      bit_byte_ = data_[pos_++];
      bits_left_ = 8;
    }
    --bits_left_;
    // Bits are taken most significant first, so the byte 0xA0 read as UB(3) yields 0b101 = 5.
    value = (value << 1) | ((bit_byte_ >> bits_left_) & 1u);
  }
  return static_cast<std::uint32_t>(value);
}

std::int32_t SwfReader::SB(int bits) {
  std::uint32_t v = UB(bits);
  // Sign-extends from the field's top bit: SB(4) on 0b1110 reads 14, sets every bit from the fifth
  // up, and yields -2.
  if (bits > 0 && bits < 32 && ((v >> (bits - 1)) & 1u)) v |= ~std::uint32_t{0} << bits;
  return static_cast<std::int32_t>(v);
}

TwipsRect SwfReader::Rect() {
  Align();
  // A 5-bit count gives the width shared by all four coordinates.
  const int bits = static_cast<int>(UB(5));
  TwipsRect r;
  r.xmin = SB(bits);
  r.xmax = SB(bits);
  r.ymin = SB(bits);
  r.ymax = SB(bits);
  Align();
  return r;
}

Matrix SwfReader::ReadMatrix() {
  Align();
  Matrix m;
  if (UB(1)) {
    const int bits = static_cast<int>(UB(5));
    m.a = FB(bits);
    m.d = FB(bits);
  }
  if (UB(1)) {
    const int bits = static_cast<int>(UB(5));
    m.b = FB(bits);
    m.c = FB(bits);
  }
  const int bits = static_cast<int>(UB(5));
  m.tx = SB(bits);
  m.ty = SB(bits);
  Align();
  return m;
}

ColorTransform SwfReader::Cxform(bool with_alpha) {
  Align();
  ColorTransform c;
  // The add flag precedes the multiply flag in the bits, but the multiply terms are read first.
  const bool has_add = UB(1);
  const bool has_mult = UB(1);
  const int bits = static_cast<int>(UB(4));
  if (has_mult) {
    c.mult_r = SB(bits) / 256.f;
    c.mult_g = SB(bits) / 256.f;
    c.mult_b = SB(bits) / 256.f;
    if (with_alpha) c.mult_a = SB(bits) / 256.f;
  }
  if (has_add) {
    c.add_r = static_cast<float>(SB(bits));
    c.add_g = static_cast<float>(SB(bits));
    c.add_b = static_cast<float>(SB(bits));
    if (with_alpha) c.add_a = static_cast<float>(SB(bits));
  }
  Align();
  return c;
}

Rgba SwfReader::Rgb() {
  Rgba c;
  c.r = U8();
  c.g = U8();
  c.b = U8();
  return c;
}

Rgba SwfReader::RgbaColour() {
  Rgba c = Rgb();
  c.a = U8();
  return c;
}

}  // namespace gleam::player
