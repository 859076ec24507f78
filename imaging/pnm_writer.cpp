/*
 * Encodes a Bitmap as a binary portable map (P4, P5 or P6) and can write it to a file. With kAny
 * the kind is chosen from the picture: a 1-bit format gives P4, a greyscale picture gives P5, and
 * anything else gives P6. For P4 the rows of ToBlackWhite are copied with every byte inverted. For
 * P5 and P6 the pixels come from ToBgr24 and are written as one grey byte or as three RGB bytes
 * each.
 */
#include "imaging/pnm_writer.h"

#include "imaging/black_white.h"
#include "imaging/byte_buffer.h"
#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"

namespace gleam::imaging {

std::vector<std::uint8_t> EncodePnm(const Bitmap& picture, PnmKind kind) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as a portable map");
  if (kind == PnmKind::kAny) {
    kind = picture.format() == PixelFormat::Indexed1 ? PnmKind::kBitmap
           : IsGreyscale(picture)                    ? PnmKind::kGreymap
                                                     : PnmKind::kPixmap;
  }
  const std::string size = std::to_string(picture.width()) + " " + std::to_string(picture.height()) + "\n";
  ByteBuffer out;
  if (kind == PnmKind::kBitmap) {
    const Bitmap bits = ToBlackWhite(picture);
    out.Text("P4\n" + size);
    for (int y = 0; y < bits.height(); ++y) {
      const std::uint8_t* row = bits.row(y);
      for (std::size_t i = 0; i < bits.stride(); ++i)
        out.U8(static_cast<std::uint8_t>(~row[i]));  // 1 = black
      // Bits past the width in a row's last byte are padding. For width 10 and stride 2 there are
      // 6 spare bits, and masking with 0xFF << 6 (0xC0) keeps only the two real pixels, so the
      // inverted padding is written as 0.
      const int spare = static_cast<int>(bits.stride() * 8) - bits.width();
      if (spare > 0) out.bytes().back() &= static_cast<std::uint8_t>(0xFF << spare);
    }
    return out.Take();
  }
  const Bitmap colour = ToBgr24(picture);
  // Every sample is 8-bit, so the maximum value is always 255.
  out.Text((kind == PnmKind::kGreymap ? "P5\n" : "P6\n") + size + "255\n");
  for (int y = 0; y < colour.height(); ++y) {
    const std::uint8_t* p = colour.row(y);
    for (int x = 0; x < colour.width(); ++x, p += 3) {
      if (kind == PnmKind::kGreymap) {
        out.U8(Luminance({p[2], p[1], p[0]}));
      } else {
        out.U8(p[2]);
        out.U8(p[1]);
        out.U8(p[0]);
      }
    }
  }
  return out.Take();
}

void WritePnm(const std::string& path, const Bitmap& picture, PnmKind kind) {
  WriteFileAtomically(path, EncodePnm(picture, kind));
}

}  // namespace gleam::imaging
