#include "imaging/png_reader.h"

#include <png.h>

#include "imaging/file_output.h"

namespace gleam::imaging {

Bitmap DecodePng(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw ImagingError(std::string("Cannot read the PNG file: ") + image.message);
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxBitmapSide ||
      image.height > kMaxBitmapSide) {
    png_image_free(&image);
    throw ImagingError("The PNG file has invalid dimensions");
  }
  image.format = PNG_FORMAT_BGR;
  Bitmap result(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, result.data(), static_cast<png_int_32>(result.stride()),
                             nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw ImagingError("Cannot read the PNG file: " + message);
  }
  return result;
}

Bitmap ReadPng(const std::string& path) {
  return DecodePng(ReadWholeFile(path));
}

}  // namespace gleam::imaging
