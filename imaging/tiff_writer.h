#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/alpha_bitmap.h"
#include "imaging/bitmap.h"
#include "imaging/file_parameters.h"

namespace gleam::imaging {

struct TiffOptions {
  PixelFormat format = PixelFormat::Bgr24;  // Indexed1, Indexed8 or Bgr24
  TiffCompression compression = TiffCompression::kNone;
  int jpeg_quality = 90;
};

// Baseline TIFF, one strip per 8 KB or so. JPEG compression cannot hold palette indices:
// with it an 8-bit picture is written as 24-bit colour and a 1-bit one as 8-bit grey.
std::vector<std::uint8_t> EncodeTiff(const Bitmap& picture, const TiffOptions& options);
void WriteTiff(const std::string& path, const Bitmap& picture, const TiffOptions& options);
// 32-bit RGBA with unassociated (straight) alpha; JPEG compression cannot hold the alpha and
// is refused.
std::vector<std::uint8_t> EncodeTiffWithAlpha(const AlphaBitmap& picture, TiffCompression compression);

}  // namespace gleam::imaging
