#pragma once

#include <array>
#include <stdexcept>
#include <string>

#include "converter/convert/still_settings.h"
#include "imaging/bitmap.h"

namespace gleam::convert {

enum class TiffCompression { kNone, kLzw, kJpeg, kDeflate };

struct IconImageSize {
  int width = 0;
  int height = 0;
};

// The file parameters of the working frame, used by every still writer. One record lives
// as long as the program; each write changes only the fields its format names and leaves
// the rest as they stand, so a value set for one picture remains for the next.
struct FileParameters {
  // Colour depth as bits per sample x samples per pixel: 1x1, 4x1, 8x1 or 8x3.
  int bits_per_sample = 8;
  int samples_per_pixel = 3;

  int jpeg_quality = 80;
  bool exif_enabled = false;
  std::string exif_maker;     // EXIF tag 271, Make
  std::string exif_model;     // EXIF tag 272, Model
  std::string exif_software;  // EXIF tag 305, Software

  bool tga_compressed = false;  // run-length encoding

  TiffCompression tiff_compression = TiffCompression::kNone;
  int tiff_jpeg_quality = 80;

  // The icon writer writes one image per entry of non-zero size.
  std::array<IconImageSize, 8> icon_images{};
  int icon_bit_count = 8;
};

// The record of the program's working frame, alive for the program's life.
FileParameters& ProgramFileParameters();

// Writes `frame` as the still file `output_name` in the format of `format_index` (1..8:
// still GIF, JPEG, BMP, Targa, TIFF, PCX, PNG, icon), after setting the fields of
// `parameters` that the format's setup pane decides. The black-and-white BMP choices
// turn `frame` itself into a two-colour picture first; an icon's transparent colour is
// applied to the written picture only. Errors of the writers (imaging::ImagingError)
// pass to the caller; std::invalid_argument for a format index outside 1..8.
void WriteStillPicture(const std::string& output_name, int format_index, const StillSettings& settings,
                       imaging::Bitmap& frame, FileParameters& parameters);

}  // namespace gleam::convert
