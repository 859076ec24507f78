#include "converter/effects/black_white.h"

#include "converter/effects/frame_access.h"
#include "converter/gif/gif_image.h"

namespace gleam::effects {
namespace {

constexpr imaging::Rgb kWhite{255, 255, 255};

// The picture reduced by a one-frame GIF document set to black and white: an 8-bit
// bitmap of the same size whose palette holds black and white. The document is released
// on every path.
imaging::Bitmap ReduceThroughGifDocument(const imaging::Bitmap& picture, gif::TDiffusionMode diffusion) {
  RequireBgr24(picture);
  gif::TGIFImage converter;
  converter.PaletteMethod = gif::palBlackWhite;
  converter.DiffusionMode = diffusion;
  converter.Assign(picture);
  imaging::Bitmap reduced;
  converter.AssignTo(reduced);
  if (reduced.format() != imaging::PixelFormat::Indexed8 || reduced.width() != picture.width() ||
      reduced.height() != picture.height()) {
    throw EffectError("the black-and-white reduction returned a picture of another shape");
  }
  return reduced;
}

}  // namespace

imaging::Bitmap ReduceToBlackWhite(const imaging::Bitmap& picture, gif::TDiffusionMode diffusion) {
  const imaging::Bitmap reduced = ReduceThroughGifDocument(picture, diffusion);
  imaging::Bitmap black_white(picture.width(), picture.height(), imaging::PixelFormat::Indexed1);
  black_white.palette() = {imaging::Rgb{0, 0, 0}, kWhite};
  for (int y = 0; y < reduced.height(); ++y) {
    for (int x = 0; x < reduced.width(); ++x)
      black_white.set_index(x, y, reduced.pixel(x, y) == kWhite ? 1 : 0);
  }
  return black_white;
}

void BlackWhite(imaging::Bitmap& frame) {
  if (frame.empty()) return;
  const imaging::Bitmap reduced = ReduceThroughGifDocument(frame, gif::dfNone);
  for (int y = 0; y < frame.height(); ++y) {
    std::uint8_t* pixel = frame.row(y);
    for (int x = 0; x < frame.width(); ++x, pixel += 3) {
      const std::uint8_t value = reduced.pixel(x, y) == kWhite ? 255 : 0;
      pixel[0] = pixel[1] = pixel[2] = value;
    }
  }
}

}  // namespace gleam::effects
