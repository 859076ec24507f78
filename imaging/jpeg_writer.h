#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

struct ExifFields {
  std::string make;      // tag 271
  std::string model;     // tag 272
  std::string software;  // tag 305
};

struct JpegOptions {
  int quality = 80;                // 1..100
  std::optional<ExifFields> exif;  // written as an APP1 "Exif" block when present
};

// Baseline JPEG of a 24-bit picture (indexed pictures are expanded; a greyscale picture
// stays colour), 4:2:0 subsampling for quality below 90, 4:4:4 from 90 up.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& picture, const JpegOptions& options);
void WriteJpeg(const std::string& path, const Bitmap& picture, const JpegOptions& options);

}  // namespace gleam::imaging
