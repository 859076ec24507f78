/*
 * Encodes a Bitmap as a Targa image: 1-bit or 8-bit grey, 8-bit colour-mapped, or 24-bit true
 * colour, either uncompressed or run-length coded. An AlphaBitmap is encoded as 32-bit BGRA. Each
 * encoder writes an 18-byte header with a top-left origin, a 256-entry colour map for the
 * colour-mapped type, the rows from top to bottom, and the TGA 2.0 footer.
 */
#include "imaging/tga_writer.h"

#include <algorithm>
#include <cstring>

#include "imaging/black_white.h"
#include "imaging/byte_buffer.h"
#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"

namespace gleam::imaging {
namespace {

// Run-length packets of one row: a run of 2..128 equal pixels, or 1..128 literal pixels.
void AppendRleRow(ByteBuffer& out, const std::uint8_t* row, int count, int bytes) {
  // Compares whole pixels of `bytes` bytes each, not single bytes.
  auto same = [&](int a, int b) { return std::memcmp(row + a * bytes, row + b * bytes, bytes) == 0; };
  int x = 0;
  while (x < count) {
    int run = 1;
    while (x + run < count && run < 128 && same(x, x + run)) ++run;
    // A repeat packet has the high bit set and the run minus one in its low seven bits, followed
    // by one pixel; five equal pixels give 0x84 and then the pixel.
    if (run >= 2) {
      out.U8(0x80 | (run - 1));
      out.Bytes(row + x * bytes, bytes);
      x += run;
      continue;
    }
    // A literal grows until two equal pixels begin, leaving them for a run packet. For example, A
    // B C C gives a literal of A B, then a run of two C.
    int literal = 1;
    while (x + literal < count && literal < 128 &&
           !(x + literal + 1 < count && same(x + literal, x + literal + 1))) {
      ++literal;
    }
    // The packet header is the count minus one with the high bit clear, followed by the pixels as
    // stored.
    out.U8(literal - 1);
    out.Bytes(row + x * bytes, static_cast<std::size_t>(literal) * bytes);
    x += literal;
  }
}

// `type` is the Targa image type: 1 is colour-mapped, 2 is true colour and 3 is grey. Adding 8
// selects the run-length coded variant.
void AppendHeader(ByteBuffer& out, int type, bool rle, int width, int height, int depth, int alpha_bits) {
  out.U8(0);                     // no image id
  out.U8(type == 1 ? 1 : 0);     // colour map present
  out.U8(type + (rle ? 8 : 0));  // image type
  out.U16(0);                    // first colour map entry
  out.U16(type == 1 ? 256 : 0);  // colour map length
  out.U8(type == 1 ? 24 : 0);    // colour map entry size
  out.U16(0);                    // x origin
  out.U16(0);                    // y origin
  out.U16(width);
  out.U16(height);
  out.U8(depth);
  out.U8(0x20 | alpha_bits);  // top-left origin
}

// TGA 2.0 footer: no extension area, no developer directory.
void AppendFooter(ByteBuffer& out) {
  out.U32(0);
  out.U32(0);
  out.Text("TRUEVISION-XFILE.");
  out.U8(0);
}

void CheckSize(int width, int height) {
  if (width <= 0 || height <= 0) throw ImagingError("Cannot write an empty picture as Targa");
  // Width and height are 16-bit fields in the header, which is why the limit is 65535.
  if (width > 0xFFFF || height > 0xFFFF) throw ImagingError("Picture too large for Targa");
}

}  // namespace

std::vector<std::uint8_t> EncodeTga(const Bitmap& picture, const TgaOptions& options) {
  CheckSize(picture.width(), picture.height());
  const PixelFormat format = options.format;
  // 4-bit has no Targa mapping here, so it is rejected before any conversion.
  if (format == PixelFormat::Indexed4) throw ImagingError("Targa files are written with 1, 8 or 24 bits");
  const bool mono = format == PixelFormat::Indexed1;
  const Bitmap pixels = mono ? ToBlackWhite(picture) : ConvertToFormat(picture, format);
  const int type = mono ? 3 : format == PixelFormat::Indexed8 ? 1 : 2;
  // A 1-bit picture becomes a grey type 3 image. Uncompressed, it keeps packed 1-bit rows.
  // Run-length coded, it uses 8 bits per pixel, because the packets work on whole-byte pixels.
  const int depth = mono ? (options.rle ? 8 : 1) : format == PixelFormat::Indexed8 ? 8 : 24;

  ByteBuffer out;
  AppendHeader(out, type, options.rle, pixels.width(), pixels.height(), depth, 0);
  if (type == 1) {
    for (int i = 0; i < 256; ++i) {
      // The map always holds 256 entries of B, G, R; entries beyond the picture's palette are
      // written as zero.
      const Rgb c = static_cast<std::size_t>(i) < pixels.palette().size() ? pixels.palette()[i] : Rgb{};
      out.U8(c.b);
      out.U8(c.g);
      out.U8(c.r);
    }
  }
  std::vector<std::uint8_t> grey_row(mono ? pixels.width() : 0);
  for (int y = 0; y < pixels.height(); ++y) {
    const std::uint8_t* row = pixels.row(y);
    if (mono && depth == 8) {
      // Each 1-bit index is expanded to 0 or 255 for the 8-bit grey rows that run-length coding
      // needs.
      for (int x = 0; x < pixels.width(); ++x) grey_row[x] = pixels.index(x, y) ? 255 : 0;
      row = grey_row.data();
    }
    if (options.rle) {
      AppendRleRow(out, row, pixels.width(), depth / 8);
    } else {
      out.Bytes(row, pixels.stride());
    }
  }
  AppendFooter(out);
  return out.Take();
}

// Always type 2 at 32 bits, with 8 alpha bits declared in the descriptor byte.
std::vector<std::uint8_t> EncodeTgaWithAlpha(const AlphaBitmap& picture, bool rle) {
  CheckSize(picture.width(), picture.height());
  const int width = picture.width();
  ByteBuffer out;
  AppendHeader(out, 2, rle, width, picture.height(), 32, 8);
  // One row buffer is reused for every row: the colour bytes, already in B, G, R order, are copied
  // in and the alpha is added as the fourth byte.
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* row = picture.colour().row(y);
    for (int x = 0; x < width; ++x) {
      std::copy_n(row + 3 * x, 3, bgra.begin() + 4 * x);
      bgra[4 * static_cast<std::size_t>(x) + 3] = picture.alpha(x, y);
    }
    if (rle) {
      AppendRleRow(out, bgra.data(), width, 4);
    } else {
      out.Bytes(bgra.data(), bgra.size());
    }
  }
  AppendFooter(out);
  return out.Take();
}

// The picture is fully encoded before WriteFileAtomically is called, so an encoding error throws
// without writing anything.
void WriteTga(const std::string& path, const Bitmap& picture, const TgaOptions& options) {
  WriteFileAtomically(path, EncodeTga(picture, options));
}

}  // namespace gleam::imaging
