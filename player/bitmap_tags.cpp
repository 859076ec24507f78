/*
 * Reads the SWF bitmap definition tags into BitmapCharacters. JPEG tags keep their bytes encoded
 * and pass them through NormaliseJpeg; DefineBits first prepends the shared tables, and JPEG3
 * keeps the bytes after the image as alpha data. Lossless tags are inflated and converted here to
 * premultiplied ARGB from palette, 15-bit or 32-bit rows.
 */
#include "player/bitmap_tags.h"

#include <zlib.h>

#include <algorithm>

#include "player/swf_reader.h"

namespace gleam::player {
namespace {

// Inflates up to `limit` bytes; a stream that ends early gives fewer bytes.
std::vector<std::uint8_t> Inflate(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  std::vector<std::uint8_t> out(limit);
  if (limit == 0) return out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw SwfError("The zlib decoder could not start");
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 0xFFFFFFFFu));
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(limit);
  // A single Z_FINISH call decodes what fits; only data, dictionary and memory errors throw, so
  // running out of input or output keeps what was made.
  const int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR)
    throw SwfError("Corrupt zlib data in a bitmap");
  return out;
}

// Integer division truncates: red 200 at alpha 128 gives 200 * 128 / 255 = 100; at alpha 255 the
// channels pass unchanged.
std::uint32_t Premultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  if (a < 255) {
    r = r * a / 255;
    g = g * a / 255;
    b = b * a / 255;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

std::vector<std::uint8_t> Remaining(SwfReader& reader) {
  const std::size_t n = reader.remaining();
  std::vector<std::uint8_t> bytes(reader.current(), reader.current() + n);
  reader.Skip(n);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> NormaliseJpeg(const std::vector<std::uint8_t>& data) {
  std::size_t pos = 0;
  if (data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD9 && data[2] == 0xFF && data[3] == 0xD8) pos = 4;
  if (data.size() < pos + 2 || data[pos] != 0xFF || data[pos + 1] != 0xD8) {
    return {data.begin() + static_cast<std::ptrdiff_t>(pos), data.end()};  // not JPEG: PNG, GIF
  }
  std::vector<std::uint8_t> out = {0xFF, 0xD8};
  pos += 2;
  // Walks marker segments up to the start of scan, copying each with its length and dropping bare
  // SOI and EOI: tables FF D8, FF DB ..., FF D9 then FF D8, FF C0 ..., FF DA ... become one FF D8,
  // the DQT, the SOF, then all from FF DA.
  while (pos + 1 < data.size()) {
    if (data[pos] != 0xFF) break;
    const std::uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9) {  // SOI / EOI between tables and image
      pos += 2;
      continue;
    }
    if (marker == 0xDA) break;  // start of scan: the rest is image data
    if (pos + 4 > data.size()) break;
    // The big-endian length counts its own two bytes but not the marker, hence pos + 2 + length; a
    // length running past the data is cut at its end.
    const std::size_t length = (static_cast<std::size_t>(data[pos + 2]) << 8) | data[pos + 3];
    const std::size_t end = std::min(data.size(), pos + 2 + length);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(end));
    pos = end;
  }
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(std::min(pos, data.size())), data.end());
  return out;
}

// The shared JPEGTables bytes go first and the tag's image after them; NormaliseJpeg then drops
// the EOI/SOI pair where they join.
BitmapCharacter ParseDefineBits(SwfReader& reader, const std::vector<std::uint8_t>& jpeg_tables) {
  std::vector<std::uint8_t> merged = jpeg_tables;
  const std::vector<std::uint8_t> image = Remaining(reader);
  merged.insert(merged.end(), image.begin(), image.end());
  BitmapCharacter bitmap;
  bitmap.encoding = BitmapCharacter::Encoding::kEncodedImage;
  bitmap.encoded = NormaliseJpeg(merged);
  return bitmap;
}

BitmapCharacter ParseDefineBitsJpeg2(SwfReader& reader) {
  BitmapCharacter bitmap;
  bitmap.encoding = BitmapCharacter::Encoding::kEncodedImage;
  bitmap.encoded = NormaliseJpeg(Remaining(reader));
  return bitmap;
}

BitmapCharacter ParseDefineBitsJpeg3(SwfReader& reader, bool has_deblocking) {
  const std::uint32_t image_size = reader.U32();
  if (has_deblocking) reader.U16();  // deblocking filter strength: not applied
  if (image_size > reader.remaining()) reader.Fail("Bitmap image data is longer than its tag");
  SwfReader image = reader.Sub(image_size);
  BitmapCharacter bitmap;
  bitmap.encoding = BitmapCharacter::Encoding::kEncodedImage;
  bitmap.encoded = NormaliseJpeg(Remaining(image));
  // The bytes left in reader after the image are stored unparsed as the alpha data.
  bitmap.alpha = Remaining(reader);
  return bitmap;
}

BitmapCharacter ParseDefineBitsLossless(SwfReader& reader, bool with_alpha) {
  const std::uint8_t format = reader.U8();
  BitmapCharacter bitmap;
  bitmap.transparent = with_alpha;
  bitmap.width = reader.U16();
  bitmap.height = reader.U16();
  // Format 3 is palette indices, 4 is 15-bit RGB, 5 is 32-bit pixels; any other value is refused.
  if (format != 3 && format != 4 && format != 5) reader.Fail("Unknown lossless bitmap format");
  const std::int64_t pixel_count = std::int64_t{bitmap.width} * bitmap.height;
  if (pixel_count > kMaxBitmapPixels) reader.Fail("Bitmap is too large");
  // The palette size byte holds the count minus one: 0 means one entry, 255 means 256.
  const std::size_t palette_size = format == 3 ? std::size_t{reader.U8()} + 1 : 0;
  const std::size_t entry = with_alpha ? 4 : 3;
  const std::size_t width = static_cast<std::size_t>(bitmap.width);
  // Index and 15-bit rows are padded to four bytes: width 5 gives strides of 8 and (10 + 3) & ~3 =
  // 12.
  const std::size_t stride = format == 3 ? (width + 3) & ~std::size_t{3}
                             : format == 4 ? (width * 2 + 3) & ~std::size_t{3}
                                           : width * 4;
  const std::size_t needed = palette_size * entry + stride * static_cast<std::size_t>(bitmap.height);
  // zlib cannot expand data more than about 1032 times: a size the data could never fill is
  // corrupt, and is refused before anything is allocated for it.
  if (needed / 1032 > reader.remaining() + 64) reader.Fail("Bitmap data is far shorter than its size");
  std::vector<std::uint8_t> raw = Inflate(reader.current(), reader.remaining(), needed);
  reader.Skip(reader.remaining());
  raw.resize(needed, 0);  // a short stream leaves the rest transparent black

  // All 256 entries exist even for a shorter palette, so an index past palette_size reads
  // transparent black instead of overrunning.
  std::vector<std::uint32_t> palette(256, 0);
  for (std::size_t i = 0; i < palette_size; ++i) {
    // Entries are stored R, G, B and, with alpha, A; without alpha they are made opaque.
    const std::uint8_t* p = raw.data() + i * entry;
    // Lossless2 palettes and pixels are already premultiplied.
    palette[i] = with_alpha ? (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]
                            : Premultiply(255, p[0], p[1], p[2]);
  }
  const std::uint8_t* pixels = raw.data() + palette_size * entry;
  bitmap.pixels.resize(static_cast<std::size_t>(pixel_count));
  for (std::size_t y = 0; y < static_cast<std::size_t>(bitmap.height); ++y) {
    const std::uint8_t* row = pixels + y * stride;
    std::uint32_t* out = bitmap.pixels.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      if (format == 3) {
        out[x] = palette[row[x]];
      } else if (format == 4) {
        // 15-bit pixels are big-endian with five bits per channel; each level widens by repeating
        // its top bits, so 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
        const std::uint32_t v = (std::uint32_t{row[2 * x]} << 8) | row[2 * x + 1];
        const std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        out[x] = Premultiply(255, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
      } else {
        const std::uint8_t* p = row + 4 * x;
        // 32-bit pixels are stored A, R, G, B; without alpha the first byte is ignored and alpha
        // is 255.
        const std::uint32_t a = with_alpha ? p[0] : 255;
        // Premultiplied colour can never exceed alpha; clamp bad data so blending stays sane.
        out[x] = (a << 24) | (std::uint32_t{std::min(p[1], static_cast<std::uint8_t>(a))} << 16) |
                 (std::uint32_t{std::min(p[2], static_cast<std::uint8_t>(a))} << 8) |
                 std::min(p[3], static_cast<std::uint8_t>(a));
      }
    }
  }
  return bitmap;
}

}  // namespace gleam::player
