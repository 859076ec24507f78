#pragma once

#include <array>
#include <cstdint>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// The product table T[a][d] = (a * d) >> 8 (arithmetic shift) for a = 0..255 and
// d = -255..255, shared by every caller and built once.
class ProductTable {
 public:
  static const ProductTable& Shared();
  std::int32_t at(int level, int difference) const { return table_[level][difference + 255]; }

 private:
  ProductTable();
  std::array<std::array<std::int32_t, 511>, 256> table_{};
};

// Moves every byte s of the 24-bit picture `normal` toward the byte t of `hover` at the
// same place: s := s + T[level][t - s], i.e. level/256 of the way, rounded toward minus
// infinity. Both pictures must be 24-bit and equally sized; level is 0..255.
void BlendToward(Bitmap& normal, const Bitmap& hover, int level);

}  // namespace gleam::imaging
