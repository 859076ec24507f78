/*
 * Decodes a GIF held in memory with giflib and copies the result into the plain DecodedGif
 * structs, so callers never handle giflib types. DecodeWithGiflib gives giflib a Source cursor
 * over the caller's string, and giflib pulls bytes through ReadFromSource until they run out.
 * After DGifSlurp has loaded every image, the screen size, palettes, raster indices and extension
 * blocks are copied out. The giflib handle is closed after a slurp failure as well as after
 * success.
 */
#include "tests/gif/giflib_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gleam::gif::testing {

namespace {

// Read cursor handed to giflib as UserData; `bytes` must outlive the decode, and `position` never
// passes its size.
struct Source {
  const std::string* bytes;
  std::size_t position = 0;
};

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int count) {
  auto* source = static_cast<Source*>(gif->UserData);
  // Since position never exceeds size this cannot underflow; with 10 bytes left and a request of
  // 16, 10 are copied, and the next call returns 0 as a short read.
  const std::size_t available = source->bytes->size() - source->position;
  const std::size_t taken = std::min<std::size_t>(available, static_cast<std::size_t>(count));
  std::memcpy(buffer, source->bytes->data() + source->position, taken);
  source->position += taken;
  return static_cast<int>(taken);
}

imaging::Palette ToPalette(const ColorMapObject* map) {
  imaging::Palette palette;
  // A missing table gives an empty palette, which is how DecodedFrame marks "no local table".
  if (map == nullptr) return palette;
  for (int index = 0; index < map->ColorCount; ++index) {
    palette.push_back({map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue});
  }
  return palette;
}

}  // namespace

DecodedGif DecodeWithGiflib(const std::string& bytes) {
  Source source{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadFromSource, &error);
  if (gif == nullptr) throw std::runtime_error("DGifOpen failed: " + std::to_string(error));
  if (DGifSlurp(gif) != GIF_OK) {
    // Read before DGifCloseFile, which frees `gif`.
    const int slurp_error = gif->Error;
    DGifCloseFile(gif, &error);
    throw std::runtime_error("DGifSlurp failed: " + std::to_string(slurp_error));
  }
  DecodedGif decoded;
  decoded.screen_width = gif->SWidth;
  decoded.screen_height = gif->SHeight;
  decoded.global_colors = ToPalette(gif->SColorMap);
  for (int image = 0; image < gif->ImageCount; ++image) {
    const SavedImage& saved = gif->SavedImages[image];
    DecodedFrame frame;
    frame.left = saved.ImageDesc.Left;
    frame.top = saved.ImageDesc.Top;
    frame.width = saved.ImageDesc.Width;
    frame.height = saved.ImageDesc.Height;
    frame.interlaced = saved.ImageDesc.Interlace;
    frame.local_colors = ToPalette(saved.ImageDesc.ColorMap);
    // DGifSlurp leaves width * height indices in RasterBits.
    frame.indices.assign(saved.RasterBits,
                         saved.RasterBits + static_cast<std::size_t>(frame.width) * frame.height);
    for (int block = 0; block < saved.ExtensionBlockCount; ++block) {
      const ExtensionBlock& extension = saved.ExtensionBlocks[block];
      const std::string data(reinterpret_cast<const char*>(extension.Bytes), extension.ByteCount);
      // Continuation blocks join the previous extension so its sub-blocks stay together in order;
      // one with nothing before it starts its own entry.
      if (extension.Function == CONTINUE_EXT_FUNC_CODE && !frame.extensions.empty()) {
        frame.extensions.back().blocks.push_back(data);
      } else {
        frame.extensions.push_back({extension.Function, {data}});
      }
    }
    decoded.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

}  // namespace gleam::gif::testing
