#pragma once

#include <optional>

#include "imaging/bitmap.h"

namespace gleam::convert {

// The choices of the conversion dialog's setup panes that decide how a still picture is
// written. The defaults are the dialog's initial states. The dialog fills this from its
// controls and the command-line converter from its options.

// `bmp_bw`, `bmp_bw1`, `bmp_16`, `bmp_256`, `bmp_24`.
enum class BmpColours { kBlackWhite, kBlackWhiteDithering, kColours16, kColours256, kTrueColour };

// `tga_bw`/`TIF_BW`, `tga_256`/`TIF_256`, `tga_24`/`TIF_24`.
enum class DepthChoice { kMonochrome, kColours256, kTrueColour };

// The items of `TIF_COMBOBOX1`: "UNCOMPRESSED", "LZW", "JPEG", "ZIP".
enum class TiffCompressionChoice { kUncompressed, kLzw, kJpeg, kZip };

// `ico_size_16`, `ico_size_32`, `ico_size_64`.
enum class IconSizeChoice { kSize16, kSize32, kSize64 };

// `ico_16`, `ico_256`, `ico_32` ("16M Color").
enum class IconColours { kColours16, kColours256, kTrueColour };

struct StillSettings {
  int jpeg_quality = 80;  // `jpeg_quality`, 1..100

  BmpColours bmp_colours = BmpColours::kTrueColour;

  DepthChoice tga_colours = DepthChoice::kTrueColour;
  bool tga_compression = false;  // `tga_comession`

  DepthChoice tif_colours = DepthChoice::kTrueColour;
  // Empty when no item of the list is selected: the compression is then left as it stands.
  std::optional<TiffCompressionChoice> tif_compression = TiffCompressionChoice::kUncompressed;

  IconSizeChoice ico_size = IconSizeChoice::kSize32;
  IconColours ico_colours = IconColours::kColours256;
  bool ico_transparent = false;            // `ico_tc`
  imaging::Rgb ico_colour{255, 255, 255};  // the swatch `ico_c`
};

}  // namespace gleam::convert
