/*
 * Builds binary file headers by appending to a byte vector, splitting multi-byte values into
 * single bytes in little- or big-endian order. Take hands the finished vector back.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gleam::imaging {

// Appends little- and big-endian integers to a growing byte vector (file headers).
class ByteBuffer {
 public:
  // Keeps only the low eight bits of value.
  void U8(unsigned value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
  void U16(unsigned value) {
    U8(value & 0xFF);
    U8((value >> 8) & 0xFF);
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void U16Big(unsigned value) {
    U8((value >> 8) & 0xFF);
    U8(value & 0xFF);
  }
  void U32Big(std::uint32_t value) {
    U16Big(value >> 16);
    U16Big(value & 0xFFFF);
  }
  // The characters are appended without a terminating zero.
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Bytes(const std::uint8_t* data, std::size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Overwrites a little-endian 32-bit value written earlier.
  void PatchU32(std::size_t offset, std::uint32_t value) {
    // Requires offset + 4 <= size(), because the indexing is not checked.
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // Moves the vector out rather than copying it.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace gleam::imaging
