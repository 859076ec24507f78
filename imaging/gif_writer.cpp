/*
 * Encodes GIF89a files into an in-memory vector with giflib's streaming writer. Pictures are first
 * brought to 8-bit indices: through ReduceColours, and for alpha pictures also through
 * FillClearPixels and ReserveTransparentIndex. EncodeIndexed then writes a screen descriptor with
 * a global colour table, an optional graphic control extension and one non-interlaced image.
 */
#include "imaging/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>

#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"
#include "imaging/gif_error.h"
#include "imaging/gif_transparency.h"

namespace gleam::imaging {
namespace {

// Output callback: appends every byte giflib hands over and reports all of them as written.
int AppendBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// One-image GIF of an 8-bit picture; with a transparent index the image carries a graphic
// control extension that marks it.
std::vector<std::uint8_t> EncodeIndexed(const Bitmap& pixels, int transparent_index) {
  // Gives the smallest power-of-two table that holds the palette, with at least 2 entries; e.g. 5
  // colours give 3 bits and 8 entries, the last three black.
  int table_bits = 1;
  while ((std::size_t{1} << table_bits) < pixels.palette().size()) ++table_bits;
  const int table_size = 1 << table_bits;
  std::vector<GifColorType> colours(table_size, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < pixels.palette().size(); ++i) {
    colours[i] = {pixels.palette()[i].r, pixels.palette()[i].g, pixels.palette()[i].b};
  }

  std::vector<std::uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendBytes, &error);
  if (!gif) throw ImagingError(std::string("GIF encoding failed: ") + GifErrorText(error));
  ColorMapObject* map = GifMakeMapObject(table_size, colours.data());
  // true selects the GIF89 version, which the graphic control extension belongs to.
  EGifSetGifVersion(gif, true);
  bool ok =
      map != nullptr && EGifPutScreenDesc(gif, pixels.width(), pixels.height(), table_bits, 0, map) == GIF_OK;
  if (ok && transparent_index >= 0) {
    // The low bit of the first byte sets the transparency flag, the two zero bytes are the delay,
    // and the last byte names the transparent index.
    const GifByteType control[4] = {0x01, 0, 0, static_cast<GifByteType>(transparent_index)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, pixels.width(), pixels.height(), false, nullptr) == GIF_OK;
  // Indices beyond the table (a short palette) are clipped to its last entry.
  std::vector<GifPixelType> line(pixels.width());
  // After a failed call the remaining rows are skipped, but the handle is still closed below.
  for (int y = 0; ok && y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      line[x] = static_cast<GifPixelType>(std::min(pixels.index(x, y), table_size - 1));
    }
    ok = EGifPutLine(gif, line.data(), pixels.width()) == GIF_OK;
  }
  // The error code is read before EGifCloseFile frees the handle.
  const int last_error = gif->Error;
  GifFreeMapObject(map);
  // Either a failed close or an earlier failure throws; an earlier failure reports its own code.
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
    throw ImagingError(std::string("GIF encoding failed: ") + GifErrorText(ok ? error : last_error));
  }
  return bytes;
}

void CheckSize(const Bitmap& picture) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as GIF");
  // GIF stores width and height in 16 bits each.
  if (picture.width() > 0xFFFF || picture.height() > 0xFFFF) throw ImagingError("Picture too large for GIF");
}

}  // namespace

std::vector<std::uint8_t> EncodeGif(const Bitmap& picture) {
  CheckSize(picture);
  const Bitmap pixels =
      picture.format() == PixelFormat::Indexed8 ? picture : ReduceColours(picture, PixelFormat::Indexed8);
  return EncodeIndexed(pixels, -1);
}

std::vector<std::uint8_t> EncodeGifWithAlpha(const AlphaBitmap& picture) {
  CheckSize(picture.colour());
  // A copy, because FillClearPixels repaints pixels in place.
  Bitmap opaque = picture.colour();
  FillClearPixels(opaque, picture.alpha_plane());
  Bitmap pixels = ReduceColours(opaque, PixelFormat::Indexed8);
  const int transparent = ReserveTransparentIndex(pixels, picture.alpha_plane());
  return EncodeIndexed(pixels, transparent);
}

void WriteGif(const std::string& path, const Bitmap& picture) {
  WriteFileAtomically(path, EncodeGif(picture));
}

}  // namespace gleam::imaging
