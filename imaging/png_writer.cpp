#include "imaging/png_writer.h"

#include <png.h>

#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"

namespace gleam::imaging {

std::vector<std::uint8_t> EncodePng(const Bitmap& picture, const PngOptions& options) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as PNG");
  const Bitmap pixels = ConvertToFormat(picture, options.format);
  const bool indexed = options.format != PixelFormat::Bgr24;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width());
  image.height = static_cast<png_uint_32>(pixels.height());
  std::vector<std::uint8_t> colour_map;
  std::vector<std::uint8_t> indices;
  const void* buffer = pixels.data();
  png_int_32 row_stride = static_cast<png_int_32>(pixels.stride());
  if (indexed) {
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(std::max<std::size_t>(pixels.palette().size(), 1));
    for (const Rgb& c : pixels.palette()) colour_map.insert(colour_map.end(), {c.r, c.g, c.b});
    colour_map.resize(image.colormap_entries * 3, 0);
    // The simplified writer takes one byte per index and packs by the colour map's size.
    indices.resize(static_cast<std::size_t>(pixels.width()) * pixels.height());
    for (int y = 0; y < pixels.height(); ++y) {
      for (int x = 0; x < pixels.width(); ++x)
        indices[static_cast<std::size_t>(y) * pixels.width() + x] =
            static_cast<std::uint8_t>(pixels.index(x, y));
    }
    buffer = indices.data();
    row_stride = pixels.width();
  } else {
    image.format = PNG_FORMAT_BGR;
  }
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, buffer, row_stride,
                                 indexed ? colour_map.data() : nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw ImagingError("PNG encoding failed: " + message);
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, buffer, row_stride,
                                 indexed ? colour_map.data() : nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw ImagingError("PNG encoding failed: " + message);
  }
  bytes.resize(size);
  return bytes;
}

void WritePng(const std::string& path, const Bitmap& picture, const PngOptions& options) {
  WriteFileAtomically(path, EncodePng(picture, options));
}

}  // namespace gleam::imaging
