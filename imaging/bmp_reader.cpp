/*
 * Parses BMP bytes into a Bitmap. Header fields are read through bounds-checked little-endian
 * accessors, dimensions and depth are validated, and indexed depths get their palette copied. Rows
 * are then copied or unpacked into top-first order, with 16- and 32-bit pixels expanded through
 * their channel masks.
 */
#include "imaging/bmp_reader.h"

#include <algorithm>
#include <bit>

#include "imaging/file_output.h"
#include "imaging/read_limits.h"

namespace gleam::imaging {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t U16(std::size_t at) const {
    Need(at, 2);
    return bytes_[at] | bytes_[at + 1] << 8;
  }
  std::uint32_t U32(std::size_t at) const {
    Need(at, 4);
    return U16(at) | U16(at + 2) << 16;
  }
  void Need(std::size_t at, std::size_t count) const {
    // Checks at first, then compares count with the bytes remaining after at instead of adding at
    // + count, so the subtraction can't wrap.
    if (at > bytes_.size() || count > bytes_.size() - at) throw ImagingError("The BMP file is truncated");
  }
  const std::uint8_t* At(std::size_t at) const { return bytes_.data() + at; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Extracts a channel described by a bit-field mask and scales it to 8 bits.
std::uint8_t FieldValue(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const std::uint32_t value = (pixel & mask) >> shift;
  // Wider fields keep their top eight bits, so a 10-bit value of 1023 becomes 255.
  if (width >= 8) return static_cast<std::uint8_t>(value >> (width - 8));
  const std::uint32_t max = (1u << width) - 1;
  // Narrower fields are scaled with rounding: a 5-bit 31 gives (31 * 255 + 15) / 31 = 255, and 16
  // gives (4080 + 15) / 31 = 132.
  return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

}  // namespace

Bitmap DecodeBmp(std::span<const std::uint8_t> bytes) {
  const Reader in(bytes);
  in.Need(0, 18);
  if (bytes[0] != 'B' || bytes[1] != 'M') throw ImagingError("Not a BMP file");
  const std::uint32_t data_offset = in.U32(10);
  const std::uint32_t info_size = in.U32(14);
  std::int64_t width, height;
  int bits;
  std::uint32_t compression = 0, colours_used = 0;
  // The 12-byte core header stores width and height as unsigned 16-bit values, so it cannot
  // describe a top-down picture.
  if (info_size == 12) {
    width = in.U16(18);
    height = in.U16(20);
    bits = static_cast<int>(in.U16(24));
  } else if (info_size >= 40) {
    width = static_cast<std::int32_t>(in.U32(18));
    height = static_cast<std::int32_t>(in.U32(22));
    bits = static_cast<int>(in.U16(28));
    compression = in.U32(30);
    colours_used = in.U32(46);
  } else {
    throw ImagingError("Unsupported BMP header");
  }
  const bool top_down = height < 0;
  height = top_down ? -height : height;
  if (!AcceptableReadSize(width, height)) {
    throw ImagingError("The BMP file has invalid dimensions");
  }
  std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};  // red, green, blue
  if (compression == 3) {
    if (bits != 16 && bits != 32) throw ImagingError("Unsupported BMP bit fields");
    // Headers of 52 bytes or more hold the masks right after their first 40 bytes; shorter headers
    // are followed by them.
    const std::size_t at = info_size >= 52 ? 14 + 40 : 14 + info_size;
    for (int i = 0; i < 3; ++i) masks[i] = in.U32(at + 4 * i);
  } else if (compression != 0) {
    throw ImagingError("Compressed BMP files are not supported");
  } else if (bits == 16) {
    // Uncompressed 16-bit pixels use 5 bits per channel and ignore the top bit.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  }
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!indexed && bits != 16 && bits != 24 && bits != 32) throw ImagingError("Unsupported BMP depth");

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Rows in the file are padded to multiples of four bytes: width 10 at 24 bits gives (240 + 31) /
  // 32 * 4 = 32 bytes.
  const std::size_t row_bytes = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  in.Need(data_offset, row_bytes * h);  // before allocating: the header may lie
  Bitmap result(w, h,
                bits == 1   ? PixelFormat::Indexed1
                : bits == 4 ? PixelFormat::Indexed4
                : bits == 8 ? PixelFormat::Indexed8
                            : PixelFormat::Bgr24);
  if (indexed) {
    const std::size_t entry = info_size == 12 ? 3 : 4;
    // A colours-used value of zero means a full palette, and larger counts are capped at 2^bits.
    std::size_t count = colours_used != 0 ? colours_used : (std::size_t{1} << bits);
    count = std::min<std::size_t>(count, std::size_t{1} << bits);
    // The palette follows the info header directly; OS/2 entries are three bytes, and the others
    // are four with a pad byte.
    const std::size_t at = 14 + info_size;
    in.Need(at, count * entry);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = in.At(at + i * entry);
      result.palette().push_back({p[2], p[1], p[0]});
    }
  }
  for (int y = 0; y < h; ++y) {
    // Bottom-up files store the last picture row first, so destination row y reads file row h - 1
    // - y.
    const std::uint8_t* src =
        in.At(data_offset + row_bytes * static_cast<std::size_t>(top_down ? y : h - 1 - y));
    std::uint8_t* dst = result.row(y);
    if (indexed || bits == 24) {
      // Indexed and 24-bit rows already match the in-memory layout, so only stride bytes are
      // copied and the padding is dropped.
      std::copy_n(src, result.stride(), dst);
      continue;
    }
    for (int x = 0; x < w; ++x, dst += 3) {
      const std::uint32_t pixel = bits == 16 ? (src[2 * x] | src[2 * x + 1] << 8)
                                             : (src[4 * x] | src[4 * x + 1] << 8 | src[4 * x + 2] << 16 |
                                                static_cast<std::uint32_t>(src[4 * x + 3]) << 24);
      dst[2] = FieldValue(pixel, masks[0]);
      dst[1] = FieldValue(pixel, masks[1]);
      dst[0] = FieldValue(pixel, masks[2]);
    }
  }
  return result;
}

Bitmap ReadBmp(const std::string& path) {
  return DecodeBmp(ReadWholeFile(path));
}

}  // namespace gleam::imaging
