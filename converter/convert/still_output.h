#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "converter/convert/still_settings.h"
#include "imaging/bitmap.h"
#include "imaging/file_parameters.h"

namespace gleam::convert {

// The file parameters of the working frame, used by every still writer. One record lives
// as long as the program; each write changes only the fields its format names and leaves
// the rest as they stand, so a value set for one picture remains for the next.
using imaging::FileParameters;

// The record of the program's working frame, alive for the program's life.
FileParameters& ProgramFileParameters();

// Writes `frame` as the still file `output_name` in the format of `format_index` (1..8:
// still GIF, JPEG, BMP, Targa, TIFF, PCX, PNG, icon), after setting the fields of
// `parameters` that the format's setup pane decides. The black-and-white BMP choices
// turn `frame` itself into a 1-bit black-and-white picture first (by the GIF encoder's
// reduction); an icon's transparent colour is applied to the written picture only.
// Errors of the writers (imaging::ImagingError) and of the reduction pass to the caller;
// std::invalid_argument for a format index outside 1..8. With `alpha` (one byte per pixel,
// row by row) the picture keeps it: still GIF, Targa, TIFF and PNG only (FormatKeepsTransparency),
// std::invalid_argument for the others.
void WriteStillPicture(const std::string& output_name, int format_index, const StillSettings& settings,
                       imaging::Bitmap& frame, FileParameters& parameters,
                       std::span<const std::uint8_t> alpha = {});

}  // namespace gleam::convert
