#pragma once

#include <string>

#include "imaging/bitmap.h"

namespace gleam::imaging {

enum class TiffCompression { kNone, kLzw, kJpeg, kZip };

// The parameter record the still writers read. It lives as long as the caller wants:
// fields set for one picture stay for the next. The colour depth is given as bits per
// sample x samples per pixel: 1x1 black and white, 4x1 16 colours, 8x1 256 colours,
// 8x3 true colour.
struct FileParameters {
  int bits_per_sample = 8;
  int samples_per_pixel = 3;

  int jpeg_quality = 80;  // 1..100
  bool exif_enabled = false;
  std::string exif_maker;     // EXIF tag 271, Make
  std::string exif_model;     // EXIF tag 272, Model
  std::string exif_software;  // EXIF tag 305, Software

  bool tga_compressed = false;  // run-length encoding

  TiffCompression tiff_compression = TiffCompression::kNone;
  int tiff_jpeg_quality = 90;

  int icon_size = 32;       // width and height of the icon's one image: 16, 32 or 64
  int icon_bit_count = 32;  // 4, 8 or 32
};

// The pixel format named by the depth fields; throws ImagingError for a pair that is
// none of 1x1, 4x1, 8x1, 8x3.
PixelFormat DepthFormat(const FileParameters& parameters);

}  // namespace gleam::imaging
