/*
 * Decodes a GIF from memory through giflib's record-by-record reader, which is fed by a callback
 * over a byte span. Records are read only up to the first image descriptor. A graphic control
 * extension seen before that image sets the transparent index, and the image's rows are drawn onto
 * a canvas the size of the logical screen. Failures during reading are returned as text and become
 * one ImagingError after the giflib handle is closed.
 */
#include "imaging/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/file_output.h"
#include "imaging/gif_error.h"
#include "imaging/read_limits.h"

namespace gleam::imaging {
namespace {

// Read cursor over the caller's bytes. ReadBytes reaches it through UserData, so it must outlive
// the giflib handle.
struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* data, int size) {
  auto* source = static_cast<Source*>(gif->UserData);
  // Hands over at most what remains, returning a short count at the end rather than reading past
  // the span.
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(size), source->bytes.size() - source->position);
  if (n > 0) std::memcpy(data, source->bytes.data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

// Reads records up to the first image. Nothing is allocated before the sizes are checked
// (the whole-file reader of giflib would allocate what a hostile header asks for).
std::string ReadFirstFrame(GifFileType* gif, Bitmap& result) {
  // Stays NO_TRANSPARENT_COLOR unless a graphic control extension precedes the image; a later one
  // replaces an earlier one.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return GifErrorText(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return "no image";
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return GifErrorText(gif->Error);
      GraphicsControlBlock control;
      if (code == GRAPHICS_EXT_FUNC_CODE && block &&
          DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        transparent = control.TransparentColor;
      }
      // The remaining sub-blocks of each extension are consumed, so that the next record type is
      // read from the right place.
      while (block) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return GifErrorText(gif->Error);
      }
      continue;
    }
    // Any other record type is passed over, and the loop reads the next one.
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return GifErrorText(gif->Error);
    const GifImageDesc& desc = gif->Image;
    // A zero screen size falls back to the image's own size; e.g. SWidth 0 with a 40 x 30 image
    // gives a 40 x 30 canvas.
    const int screen_width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
    const int screen_height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
    // Both the screen and the image sizes are checked before the bitmap or the line buffer is
    // allocated.
    if (!AcceptableReadSize(screen_width, screen_height) || !AcceptableReadSize(desc.Width, desc.Height)) {
      return "invalid dimensions";
    }
    // The image's local colour table wins over the global one; with neither, the palette stays
    // empty.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    result = Bitmap(screen_width, screen_height, PixelFormat::Indexed8);
    if (map) {
      for (int i = 0; i < map->ColorCount; ++i) {
        result.palette().push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
      }
    }
    // The whole canvas starts as the background index, so screen areas the image does not cover
    // show it.
    for (int y = 0; y < result.height(); ++y)
      std::fill_n(result.row(y), result.width(), gif->SBackGroundColor);
    // Rows in file order: four passes for an interlaced image, else top to bottom.
    std::vector<int> order;
    if (desc.Interlace) {
      // Interlaced rows arrive as every 8th from 0, every 8th from 4, every 4th from 2, then every
      // 2nd from 1; e.g. a height of 5 gives 0, 4, 2, 1, 3.
      for (const auto& [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = first; y < desc.Height; y += step) order.push_back(y);
      }
    } else {
      for (int y = 0; y < desc.Height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(desc.Width);
    for (const int y : order) {
      if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return GifErrorText(gif->Error);
      // Rows and columns that land outside the screen after the image's offset are dropped, but
      // every row is still read so the stream stays in step.
      const int ty = desc.Top + y;
      if (ty < 0 || ty >= result.height()) continue;
      for (int x = 0; x < desc.Width; ++x) {
        const int tx = desc.Left + x;
        // A transparent pixel leaves the background index beneath it; with no transparent colour
        // the comparison never matches.
        if (tx < 0 || tx >= result.width() || line[x] == transparent) continue;
        result.set_index(tx, ty, line[x]);
      }
    }
    return {};
  }
}

}  // namespace

Bitmap DecodeGif(std::span<const std::uint8_t> bytes) {
  Source source{bytes};
  int error = 0;
  // When giflib cannot open the data it returns no handle and puts its code in error.
  GifFileType* gif = DGifOpen(&source, ReadBytes, &error);
  if (!gif) throw ImagingError(std::string("Cannot read the GIF file: ") + GifErrorText(error));
  Bitmap result;
  std::string failure;
  // An exception, such as one from allocating the bitmap, still closes the handle before it
  // propagates.
  try {
    failure = ReadFirstFrame(gif, result);
  } catch (...) {
    DGifCloseFile(gif, &error);
    throw;
  }
  DGifCloseFile(gif, &error);
  // The handle is already closed here, so nothing is leaked when the failure text is thrown.
  if (!failure.empty()) throw ImagingError("Cannot read the GIF file: " + failure);
  return result;
}

Bitmap ReadGif(const std::string& path) {
  return DecodeGif(ReadWholeFile(path));
}

}  // namespace gleam::imaging
