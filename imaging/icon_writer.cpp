/*
 * Builds a one-image .ico. The picture is fitted to the icon size by Lanczos resampling with
 * premultiplied alpha, and clear pixels are blacked out. Its colours are then either reduced to a
 * 4- or 8-bit palette or kept as 24-bit plus alpha. The file is a 6-byte header and one 16-byte
 * directory entry, followed by a bitmap whose height counts the colour image and the AND mask.
 * Both are stored bottom row first, with rows padded to 4 bytes.
 */
#include "imaging/icon_writer.h"

#include <algorithm>

#include "imaging/byte_buffer.h"
#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"
#include "imaging/resample_kernel.h"

namespace gleam::imaging {
namespace {

// The picture at size x size. Resampled with alpha premultiplied so that a transparent
// pixel's colour does not leak into its neighbours; a picture already of that size is
// taken as it is.
AlphaBitmap FitToIcon(const AlphaBitmap& picture, int size) {
  if (picture.width() == size && picture.height() == size) return picture;
  // Four bytes per pixel: the three colour bytes scaled by alpha, then the alpha itself; e.g. 200
  // at alpha 128 gives (25600 + 127) / 255 = 100.
  std::vector<std::uint8_t> premultiplied(static_cast<std::size_t>(picture.width()) * picture.height() * 4);
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* p = picture.colour().row(y);
    for (int x = 0; x < picture.width(); ++x, p += 3) {
      std::uint8_t* q = &premultiplied[(static_cast<std::size_t>(y) * picture.width() + x) * 4];
      const int a = picture.alpha(x, y);
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
      q[3] = static_cast<std::uint8_t>(a);
    }
  }
  std::vector<std::uint8_t> fitted(static_cast<std::size_t>(size) * size * 4);
  // All four channels are filtered alike, so colour and alpha stay matched.
  ResampleFiltered({premultiplied.data(), picture.width(), picture.height(),
                    static_cast<std::size_t>(picture.width()) * 4},
                   {fitted.data(), size, size, static_cast<std::size_t>(size) * 4}, 4,
                   KernelShape::kLanczos3);
  AlphaBitmap result(Bitmap(size, size));
  for (int y = 0; y < size; ++y) {
    std::uint8_t* p = result.colour().row(y);
    for (int x = 0; x < size; ++x, p += 3) {
      const std::uint8_t* q = &fitted[(static_cast<std::size_t>(y) * size + x) * 4];
      const int a = q[3];
      for (int c = 0; c < 3; ++c)
        p[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255, (q[c] * 255 + a / 2) / a));
      result.set_alpha(x, y, q[3]);
    }
  }
  return result;
}

}  // namespace

std::vector<std::uint8_t> EncodeIcon(const AlphaBitmap& picture, const IconOptions& options) {
  if (picture.width() == 0 || picture.height() == 0)
    throw ImagingError("Cannot write an empty picture as an icon");
  if (options.size != 16 && options.size != 32 && options.size != 64)
    throw ImagingError("Icon size must be 16, 32 or 64");
  if (options.bit_count != 4 && options.bit_count != 8 && options.bit_count != 32) {
    throw ImagingError("Icon colours must be 4, 8 or 32 bits");
  }
  const int size = options.size;
  AlphaBitmap icon = FitToIcon(picture, size);
  const int bits = options.bit_count;
  // Masked pixels are black in the colour image, so that screen AND mask XOR colour
  // leaves the screen as it is. A 32-bit image keeps the colour of its partly
  // transparent pixels for the alpha blend.
  const int black_below = bits == 32 ? 1 : 128;
  // For 32 bits only fully clear pixels (alpha 0) are blacked out; for 4 and 8 bits every pixel
  // the mask marks (alpha below 128) is.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (icon.alpha(x, y) < black_below) icon.colour().set_pixel(x, y, {0, 0, 0});
    }
  }
  const PixelFormat format = bits == 4   ? PixelFormat::Indexed4
                             : bits == 8 ? PixelFormat::Indexed8
                                         : PixelFormat::Bgr24;
  // A 32-bit icon keeps the fitted colour unreduced; otherwise ReduceColours gives a palette of at
  // most 16 or 256 entries.
  const Bitmap pixels = bits == 32 ? icon.colour() : ReduceColours(icon.colour(), format);
  const int colours = bits == 32 ? 0 : 1 << bits;
  // Rows are padded to a multiple of 4 bytes; e.g. size 16 at 4 bits gives (64 + 31) / 32 * 4 = 8
  // colour bytes and (16 + 31) / 32 * 4 = 4 mask bytes.
  const std::size_t colour_row = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
  const std::size_t mask_row = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  // The 40-byte info header, the palette and both pixel arrays; e.g. size 32 at 8 bits gives 40 +
  // 1024 + (32 + 4) * 32 = 2216.
  const std::size_t image_bytes = 40 + colours * 4 + (colour_row + mask_row) * size;

  ByteBuffer out;
  out.U16(0);
  out.U16(1);  // icon
  out.U16(1);  // one image
  out.U8(size);
  out.U8(size);
  out.U8(bits == 4 ? 16 : 0);  // palette entries (0 for 256 or none)
  out.U8(0);
  out.U16(1);  // planes
  out.U16(bits);
  out.U32(static_cast<std::uint32_t>(image_bytes));
  // Offset of the image: the 6-byte header plus one 16-byte directory entry.
  out.U32(22);
  // BITMAPINFOHEADER: the height counts the colour image and the mask.
  out.U32(40);
  out.U32(size);
  out.U32(size * 2);
  out.U16(1);
  out.U16(bits);
  // No compression; the image size that follows counts both the colour and the mask arrays.
  out.U32(0);
  out.U32(static_cast<std::uint32_t>((colour_row + mask_row) * size));
  out.U32(0);
  out.U32(0);
  // Colours used; zero for 32 bits, where no palette follows.
  out.U32(colours);
  out.U32(0);
  for (int i = 0; i < colours; ++i) {
    // Entries beyond the reduced palette are written as black, so the table always has exactly
    // `colours` entries.
    const Rgb c = static_cast<std::size_t>(i) < pixels.palette().size() ? pixels.palette()[i] : Rgb{};
    out.U8(c.b);
    out.U8(c.g);
    out.U8(c.r);
    out.U8(0);
  }
  // Rows go bottom first, as a bitmap with positive height stores them.
  for (int y = size - 1; y >= 0; --y) {
    if (bits == 32) {
      const std::uint8_t* p = pixels.row(y);
      for (int x = 0; x < size; ++x, p += 3) {
        out.Bytes(p, 3);
        out.U8(icon.alpha(x, y));
      }
    } else {
      // Indexed rows are copied at the bitmap's own stride and then zero-padded up to colour_row.
      out.Bytes(pixels.row(y), pixels.stride());
      out.Zeros(colour_row - pixels.stride());
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> mask(mask_row, 0);
    for (int x = 0; x < size; ++x) {
      // Mask bits run from the most significant bit; e.g. x = 10 sets 0x20 in byte 1.
      if (icon.alpha(x, y) < 128) mask[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    out.Bytes(mask.data(), mask.size());
  }
  return out.Take();
}

void WriteIcon(const std::string& path, const AlphaBitmap& picture, const IconOptions& options) {
  WriteFileAtomically(path, EncodeIcon(picture, options));
}

}  // namespace gleam::imaging
