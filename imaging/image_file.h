#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imaging/alpha_bitmap.h"
#include "imaging/bitmap.h"
#include "imaging/file_parameters.h"

namespace gleam::imaging {

enum class ImageFileFormat {
  kJpeg,
  kGif,
  kTiff,
  kPcx,
  kPng,
  kBmp,
  kOs2Bmp,
  kTarga,
  kPxm,
  kPpm,
  kPgm,
  kPbm,
  kJp2,
  kJ2k,
  kDcx,
  kIcon
};

// The format a file name's extension names (case-insensitive): .jpg .jpeg .jpe .gif .tif
// .tiff .pcx .png .bmp .dib .tga .pxm .ppm .pgm .pbm .jp2 .j2k .j2c .jpc .dcx .ico.
// ".bmp" is the Windows BMP; the OS/2 one is only chosen explicitly.
std::optional<ImageFileFormat> FormatForExtension(std::string_view path);

// Writes `picture` as `format` with the depth and options of `parameters` (formats that
// have a single depth ignore the depth fields: GIF, PCX, DCX and JPEG 2000 as described in
// their headers). Throws ImagingError on failure and then leaves no complete-looking file.
void WriteImageFile(const std::string& path, const AlphaBitmap& picture, const FileParameters& parameters,
                    ImageFileFormat format);
void WriteImageFile(const std::string& path, const Bitmap& picture, const FileParameters& parameters,
                    ImageFileFormat format);
// Writes `picture` with its alpha: PNG, TIFF and Targa as 32-bit RGBA (TIFF in the
// compression of `parameters`), GIF with one transparent palette entry. Any other format
// keeps no transparency and gives ImagingError.
void WriteImageFileWithAlpha(const std::string& path, const AlphaBitmap& picture, const FileParameters& parameters,
                             ImageFileFormat format);
// The same with the format taken from the extension; ImagingError for an unknown one.
void WriteImageFile(const std::string& path, const Bitmap& picture, const FileParameters& parameters);

// Reads a PNG, JPEG, BMP or GIF (first frame) file, recognised by its content.
Bitmap ReadImageFile(const std::string& path);

}  // namespace gleam::imaging
