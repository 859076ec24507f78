#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace gleam::gif {

// Little-endian field writers for the GIF file layout.
inline void WriteU8(std::ostream& stream, std::uint8_t value) { stream.put(static_cast<char>(value)); }

inline void WriteU16(std::ostream& stream, std::uint16_t value) {
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  stream.write(bytes, 2);
}

inline void WriteU32(std::ostream& stream, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
  stream.write(bytes, 4);
}

inline void WriteBytes(std::ostream& stream, std::string_view bytes) {
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `text` cut into data sub-blocks of at most 255 bytes, each preceded by its length.
// Empty text writes nothing.
inline void WriteSubBlocks(std::ostream& stream, std::string_view text) {
  while (!text.empty()) {
    const std::string_view chunk = text.substr(0, 255);
    WriteU8(stream, static_cast<std::uint8_t>(chunk.size()));
    WriteBytes(stream, chunk);
    text.remove_prefix(chunk.size());
  }
}

}  // namespace gleam::gif
