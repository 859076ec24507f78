#include "imaging/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "imaging/file_output.h"

namespace gleam::imaging {
namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* data, int size) {
  auto* source = static_cast<Source*>(gif->UserData);
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(size), source->bytes.size() - source->position);
  if (n > 0) std::memcpy(data, source->bytes.data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

int TransparentIndex(const SavedImage& image) {
  GraphicsControlBlock control;
  for (int i = 0; i < image.ExtensionBlockCount; ++i) {
    if (image.ExtensionBlocks[i].Function == GRAPHICS_EXT_FUNC_CODE &&
        DGifExtensionToGCB(image.ExtensionBlocks[i].ByteCount, image.ExtensionBlocks[i].Bytes, &control) ==
            GIF_OK) {
      return control.TransparentColor;
    }
  }
  return NO_TRANSPARENT_COLOR;
}

}  // namespace

Bitmap DecodeGif(std::span<const std::uint8_t> bytes) {
  Source source{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadBytes, &error);
  if (!gif) throw ImagingError(std::string("Cannot read the GIF file: ") + GifErrorString(error));
  std::string failure;
  Bitmap result;
  if (DGifSlurp(gif) != GIF_OK && gif->ImageCount == 0) {
    failure = GifErrorString(gif->Error);
  } else if (gif->ImageCount == 0) {
    failure = "no image";
  } else if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > kMaxBitmapSide ||
             gif->SHeight > kMaxBitmapSide) {
    failure = "invalid dimensions";
  } else {
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    result = Bitmap(gif->SWidth, gif->SHeight, PixelFormat::Indexed8);
    if (map) {
      for (int i = 0; i < map->ColorCount; ++i) {
        result.palette().push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
      }
    }
    const int background = gif->SBackGroundColor;
    for (int y = 0; y < result.height(); ++y) std::fill_n(result.row(y), result.width(), background);
    const int transparent = TransparentIndex(frame);
    const GifImageDesc& desc = frame.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
      const int ty = desc.Top + y;
      if (ty < 0 || ty >= result.height()) continue;
      for (int x = 0; x < desc.Width; ++x) {
        const int tx = desc.Left + x;
        const int index = frame.RasterBits[static_cast<std::size_t>(y) * desc.Width + x];
        if (tx < 0 || tx >= result.width() || index == transparent) continue;
        result.set_index(tx, ty, index);
      }
    }
  }
  DGifCloseFile(gif, &error);
  if (!failure.empty()) throw ImagingError("Cannot read the GIF file: " + failure);
  return result;
}

Bitmap ReadGif(const std::string& path) {
  return DecodeGif(ReadWholeFile(path));
}

}  // namespace gleam::imaging
