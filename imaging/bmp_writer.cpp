/*
 * Serialises a picture as an uncompressed BMP. It converts the pixels to the requested format and
 * computes the padded row size and offsets. It then appends the file header, the info header, the
 * palette and the rows to a ByteBuffer.
 */
#include "imaging/bmp_writer.h"

#include <algorithm>

#include "imaging/byte_buffer.h"
#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"

namespace gleam::imaging {

std::vector<std::uint8_t> EncodeBmp(const Bitmap& picture, const BmpOptions& options) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as BMP");
  const Bitmap pixels = ConvertToFormat(picture, options.format);
  const int bits = BitsPerPixel(options.format);
  const bool indexed = options.format != PixelFormat::Bgr24;
  // Indexed formats always write a full palette of 2^bits entries, and 24-bit writes none.
  const int colours = indexed ? 1 << bits : 0;
  const std::size_t row_bytes = (static_cast<std::size_t>(pixels.width()) * bits + 31) / 32 * 4;
  const std::size_t info_size = options.os2 ? 12 : 40;
  const std::size_t palette_size = static_cast<std::size_t>(colours) * (options.os2 ? 3 : 4);
  const std::size_t data_offset = 14 + info_size + palette_size;
  const std::size_t file_size = data_offset + row_bytes * pixels.height();
  // The size field in the file header is only 32 bits wide.
  if (file_size > 0xFFFFFFFFu) throw ImagingError("Picture too large for a BMP file");

  ByteBuffer out;
  out.bytes().reserve(file_size);
  out.Text("BM");
  out.U32(static_cast<std::uint32_t>(file_size));
  // This writes the two reserved 16-bit fields, both zero.
  out.U32(0);
  out.U32(static_cast<std::uint32_t>(data_offset));
  out.U32(static_cast<std::uint32_t>(info_size));
  if (options.os2) {
    if (pixels.width() > 0xFFFF || pixels.height() > 0xFFFF)
      throw ImagingError("Picture too large for OS/2 BMP");
    out.U16(pixels.width());
    out.U16(pixels.height());
    out.U16(1);
    out.U16(bits);
  } else {
    out.U32(pixels.width());
    out.U32(pixels.height());  // positive: rows bottom-up
    out.U16(1);
    out.U16(bits);
    out.U32(0);  // BI_RGB
    out.U32(static_cast<std::uint32_t>(row_bytes * pixels.height()));
    out.U32(2835);  // 72 dpi
    out.U32(2835);
    out.U32(colours);
    out.U32(0);
  }
  for (int i = 0; i < colours; ++i) {
    // Entries past the end of the picture's palette are written as black.
    const Rgb c = static_cast<std::size_t>(i) < pixels.palette().size() ? pixels.palette()[i] : Rgb{};
    out.U8(c.b);
    out.U8(c.g);
    out.U8(c.r);
    if (!options.os2) out.U8(0);
  }
  // Rows go last first, matching the positive height. Each row is padded with zeros to row_bytes,
  // for example stride 30 plus 2 zeros for width 10 at 24 bits.
  for (int y = pixels.height() - 1; y >= 0; --y) {
    out.Bytes(pixels.row(y), pixels.stride());
    out.Zeros(row_bytes - pixels.stride());
  }
  return out.Take();
}

void WriteBmp(const std::string& path, const Bitmap& picture, const BmpOptions& options) {
  // The whole file is encoded in memory before anything is handed to the writer.
  WriteFileAtomically(path, EncodeBmp(picture, options));
}

}  // namespace gleam::imaging
