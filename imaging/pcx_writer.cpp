/*
 * Encodes a bitmap as 8-bit PCX. The picture is converted to indexed 8-bit and a 128-byte header
 * is written. Each scan line is then run-length encoded, and a 0x0C marker followed by a 768-byte
 * palette closes the file.
 */
#include "imaging/pcx_writer.h"

#include <algorithm>

#include "imaging/byte_buffer.h"
#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"

namespace gleam::imaging {

std::vector<std::uint8_t> EncodePcx(const Bitmap& picture) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as PCX");
  if (picture.width() > 0xFFFF || picture.height() > 0xFFFF) throw ImagingError("Picture too large for PCX");
  const Bitmap pixels = ConvertToFormat(picture, PixelFormat::Indexed8);
  // Lines are padded to an even byte count, so 5 pixels give 6 bytes with a zero pad byte.
  const int bytes_per_line = (pixels.width() + 1) & ~1;  // even
  ByteBuffer out;
  out.U8(0x0A);  // ZSoft
  out.U8(5);     // version 3.0 with palette
  out.U8(1);     // run-length encoding
  out.U8(8);     // bits per pixel and plane
  out.U16(0);
  out.U16(0);
  out.U16(pixels.width() - 1);
  out.U16(pixels.height() - 1);
  out.U16(72);
  out.U16(72);
  out.Zeros(48);  // 16-colour header palette, unused at 8 bits
  out.U8(0);
  out.U8(1);  // planes
  out.U16(bytes_per_line);
  out.U16(1);  // colour palette
  out.U16(0);
  out.U16(0);
  out.Zeros(54);
  std::vector<std::uint8_t> line(bytes_per_line, 0);
  for (int y = 0; y < pixels.height(); ++y) {
    std::copy_n(pixels.row(y), pixels.width(), line.begin());
    for (int x = 0; x < bytes_per_line;) {
      const std::uint8_t value = line[x];
      int run = 1;
      while (x + run < bytes_per_line && run < 63 && line[x + run] == value) ++run;
      // The low six bits of a 0xC0-marked byte hold the run, so runs stop at 63. A lone value of
      // 0xC0 or above still needs the count byte 0xC1, or it would be read as a count.
      if (run > 1 || value >= 0xC0) out.U8(0xC0 | run);
      out.U8(value);
      x += run;
    }
  }
  out.U8(0x0C);
  for (int i = 0; i < 256; ++i) {
    // Indices beyond the picture's palette are written as black.
    const Rgb c = static_cast<std::size_t>(i) < pixels.palette().size() ? pixels.palette()[i] : Rgb{};
    out.U8(c.r);
    out.U8(c.g);
    out.U8(c.b);
  }
  return out.Take();
}

void WritePcx(const std::string& path, const Bitmap& picture) {
  WriteFileAtomically(path, EncodePcx(picture));
}

}  // namespace gleam::imaging
