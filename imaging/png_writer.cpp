/*
 * Turns a Bitmap or an AlphaBitmap into PNG bytes through libpng's simplified write API, and can
 * write them to a file. EncodePng first converts the picture to the requested pixel format. An
 * indexed result is unpacked to one byte per pixel and paired with an RGB colour map, while a
 * 24-bit result is handed over as BGR rows with their own stride. EncodePngWithAlpha builds a
 * packed RGBA copy instead. Both fill a png_image and pass it to WriteToMemory, which does the
 * actual encoding.
 */
#include "imaging/png_writer.h"

#include <png.h>

#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"

namespace gleam::imaging {

namespace {

// Calls png_image_write_to_memory twice: the first call has a null buffer and only stores the size
// it needs in `size`, then the vector is sized to that and the second call fills it. On failure
// the library's message is copied out of the image, the image is freed, and an ImagingError is
// thrown.
std::vector<std::uint8_t> WriteToMemory(png_image& image, const void* buffer, png_int_32 row_stride,
                                        const void* colour_map) {
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> bytes;
  // The first call measures, the second writes.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) bytes.resize(size);
    if (!png_image_write_to_memory(&image, pass == 1 ? bytes.data() : nullptr, &size, 0, buffer, row_stride,
                                   colour_map)) {
      const std::string message = image.message;
      png_image_free(&image);
      throw ImagingError("PNG encoding failed: " + message);
    }
  }
  // After the second call `size` holds the count that call reported, so the vector ends up exactly
  // that long.
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Bitmap& picture, const PngOptions& options) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as PNG");
  const Bitmap pixels = ConvertToFormat(picture, options.format);
  // Every format other than Bgr24 is written as a palette picture.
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
    // At least one colour map entry is declared even when the palette is empty, and the map is
    // then padded with zeros to three bytes per declared entry.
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
    // The index buffer has no row padding, so its stride is simply the width.
    row_stride = pixels.width();
  } else {
    // Bgr24 rows are stored blue first, which is what PNG_FORMAT_BGR expects, so they are passed
    // with their own stride and need no copy.
    image.format = PNG_FORMAT_BGR;
  }
  return WriteToMemory(image, buffer, row_stride, indexed ? colour_map.data() : nullptr);
}

std::vector<std::uint8_t> EncodePngWithAlpha(const AlphaBitmap& picture) {
  if (picture.colour().empty()) throw ImagingError("Cannot write an empty picture as PNG");
  const Bitmap& colour = picture.colour();
  const int width = colour.width(), height = colour.height();
  // A packed buffer of four bytes per pixel with no row padding; for example, 3 x 2 pixels take 24
  // bytes.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = colour.row(y);
    for (int x = 0; x < width; ++x, out += 4) {
      // The stored bytes are B, G, R, so they are reversed into R, G, B, and the alpha follows.
      out[0] = row[3 * x + 2];
      out[1] = row[3 * x + 1];
      out[2] = row[3 * x];
      out[3] = picture.alpha(x, y);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  return WriteToMemory(image, rgba.data(), width * 4, nullptr);
}

// The whole encoding happens in memory first, so an encoding error throws before
// WriteFileAtomically is ever called.
void WritePng(const std::string& path, const Bitmap& picture, const PngOptions& options) {
  WriteFileAtomically(path, EncodePng(picture, options));
}

}  // namespace gleam::imaging
