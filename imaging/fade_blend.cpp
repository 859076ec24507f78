/*
 * Fades one 24-bit picture toward another in place. Each scaled byte difference is looked up in a
 * process-wide table instead of multiplied; the table is built on the first call to Shared.
 */
#include "imaging/fade_blend.h"

namespace gleam::imaging {

ProductTable::ProductTable() {
  for (int a = 0; a < 256; ++a) {
    // d is offset by 255 so that -255..255 becomes columns 0..510; e.g. a = 128, d = -3 stores
    // -384 >> 8 = -2.
    for (int d = -255; d <= 255; ++d) table_[a][d + 255] = (a * d) >> 8;  // arithmetic shift
  }
}

const ProductTable& ProductTable::Shared() {
  static const ProductTable table;
  return table;
}

void BlendToward(Bitmap& normal, const Bitmap& hover, int level) {
  if (normal.format() != PixelFormat::Bgr24 || hover.format() != PixelFormat::Bgr24) {
    throw ImagingError("Blending needs two 24-bit pictures");
  }
  if (normal.width() != hover.width() || normal.height() != hover.height()) {
    throw ImagingError("Blending needs two pictures of the same size");
  }
  if (level < 0 || level > 255) throw ImagingError("Blend level outside 0..255");
  const ProductTable& table = ProductTable::Shared();
  // Only width * 3 bytes per row are touched, so any row padding beyond the pixels is left as it
  // is.
  const std::size_t row_bytes = static_cast<std::size_t>(normal.width()) * 3;
  for (int y = 0; y < normal.height(); ++y) {
    std::uint8_t* s = normal.row(y);
    const std::uint8_t* t = hover.row(y);
    for (std::size_t i = 0; i < row_bytes; ++i) {
      // The step never passes t, so the sum stays in 0..255; e.g. s = 10, t = 200, level = 128
      // gives 10 + (128 * 190 >> 8) = 10 + 95 = 105.
      s[i] = static_cast<std::uint8_t>(s[i] + table.at(level, t[i] - s[i]));
    }
  }
}

}  // namespace gleam::imaging
