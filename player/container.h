#pragma once

#include <cstdint>
#include <vector>

#include "player/movie.h"

namespace gleam::player {

// The decompressed movie: everything from file offset 8 on (frame rectangle, rate, count,
// tags), with the fields of the first 8 bytes.
struct MovieContainer {
  char compression = 'F';
  int version = 0;
  std::uint32_t file_length = 0;
  std::vector<std::uint8_t> body;
};

// Checks the signature and inflates CWS (zlib) and ZWS (LZMA) bodies. Decompression stops at
// the declared length and at kMaxMovieBytes; a body cut short is kept as far as it goes.
MovieContainer OpenContainer(const std::vector<std::uint8_t>& file_bytes);

}  // namespace gleam::player
