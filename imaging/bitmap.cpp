/*
 * Implements packed pixel storage. The constructor sizes each row from the format's bit depth, and
 * the accessors address a pixel by row pointer plus a byte or bit offset. Indexed reads go through
 * index() and the palette, while the 24-bit writers step three bytes per pixel.
 */
#include "imaging/bitmap.h"

namespace gleam::imaging {

int BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Indexed1: return 1;
    case PixelFormat::Indexed4: return 4;
    case PixelFormat::Indexed8: return 8;
    case PixelFormat::Bgr24: return 24;
  }
  return 24;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : width_(width), height_(height), format_(format) {
  if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
    throw ImagingError("Invalid image dimensions " + std::to_string(width) + "x" + std::to_string(height));
  }
  // Bits are rounded up to whole bytes: width 10 at 4 bits gives (40 + 7) / 8 = 5 bytes, and at 1
  // bit gives (10 + 7) / 8 = 2.
  stride_ = (static_cast<std::size_t>(width) * BitsPerPixel(format) + 7) / 8;
  data_.assign(stride_ * static_cast<std::size_t>(height), 0);
}

Rgb Bitmap::pixel(int x, int y) const {
  if (format_ == PixelFormat::Bgr24) {
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
    return {p[2], p[1], p[0]};
  }
  const auto i = static_cast<std::size_t>(index(x, y));
  // An index past the end of the palette yields a default Rgb, which is black.
  return i < palette_.size() ? palette_[i] : Rgb{};
}

void Bitmap::set_pixel(int x, int y, Rgb colour) {
  std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
  p[0] = colour.b;
  p[1] = colour.g;
  p[2] = colour.r;
}

int Bitmap::index(int x, int y) const {
  const std::uint8_t* r = row(y);
  switch (format_) {
    // Most significant bit first: x = 10 reads byte 1, bit 7 - 2 = 5.
    case PixelFormat::Indexed1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    // An even x is the high nibble and an odd x the low nibble of byte x / 2.
    case PixelFormat::Indexed4: return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case PixelFormat::Indexed8: return r[x];
    case PixelFormat::Bgr24: break;
  }
  throw ImagingError("A 24-bit bitmap has no palette indices");
}

void Bitmap::set_index(int x, int y, int value) {
  std::uint8_t* r = row(y);
  switch (format_) {
    case PixelFormat::Indexed1: {
      const int shift = 7 - (x & 7);
      // Clears the target bit, then ORs in only the lowest bit of value, so the other seven pixels
      // of that byte are kept.
      r[x >> 3] = static_cast<std::uint8_t>((r[x >> 3] & ~(1 << shift)) | ((value & 1) << shift));
      return;
    }
    case PixelFormat::Indexed4:
      if (x & 1) {
        // Only the low four bits of value are stored, and the neighbouring nibble is preserved.
        r[x >> 1] = static_cast<std::uint8_t>((r[x >> 1] & 0xF0) | (value & 0x0F));
      } else {
        r[x >> 1] = static_cast<std::uint8_t>((r[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
      }
      return;
    case PixelFormat::Indexed8: r[x] = static_cast<std::uint8_t>(value); return;
    case PixelFormat::Bgr24: break;
  }
  throw ImagingError("A 24-bit bitmap has no palette indices");
}

void Bitmap::fill(Rgb colour) {
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* p = row(y);
    for (int x = 0; x < width_; ++x, p += 3) {
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
    }
  }
}

Bitmap ToBgr24(const Bitmap& source) {
  // A picture that is already 24-bit is returned as a copy.
  if (source.format() == PixelFormat::Bgr24) return source;
  Bitmap result(source.width(), source.height());
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) result.set_pixel(x, y, source.pixel(x, y));
  }
  return result;
}

}  // namespace gleam::imaging
