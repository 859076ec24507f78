/*
 * Decodes PNG bytes into a 24-bit BGR bitmap. DecodePng checks the signature and tries
 * DecodeCommonPng first. Otherwise it falls back to libpng's classic interface in Decode, which
 * reads through the Source cursor and ReadFromMemory. libpng errors arrive by longjmp, so Decode
 * reports them as false plus a message, and DecodePng throws ImagingError.
 */
#include "imaging/png_reader.h"

#include <png.h>

#include <cstring>
#include <optional>

#include "imaging/file_output.h"
#include "imaging/png_fast_decode.h"
#include "imaging/read_limits.h"

namespace gleam::imaging {
namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t size) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // The request is compared with the remaining bytes rather than position + size, which cannot
  // overflow. A short read raises a libpng error that leaves by longjmp.
  if (size > source->bytes.size() - source->position) png_error(png, "the file is truncated");
  if (size > 0) std::memcpy(data, source->bytes.data() + source->position, size);
  source->position += size;
}

// Decodes with the classic libpng interface, which keeps sample values as stored (16-bit
// samples are cut to their high byte, no gamma conversion). Errors leave through longjmp,
// so this frame holds no objects with destructors; `rows` is owned by the caller.
bool Decode(Source& source, Bitmap& result, std::vector<png_bytep>& rows, char* message,
            std::size_t message_size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(message, message_size, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(message, message_size, "the file is damaged");
    return false;
  }
  png_set_read_fn(png, &source, ReadFromMemory);
  // The error handler jumps straight to the setjmp point without printing, and warnings are
  // dropped.
  png_set_error_fn(
      png, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
      [](png_structp, png_const_charp) {});
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (!AcceptableReadSize(width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(message, message_size, "invalid dimensions");
    return false;
  }
  // Together these reduce every colour type and depth to 8-bit B, G, R. 16-bit samples are scaled,
  // palettes and low-bit grey expanded, grey copied into three channels and alpha stripped.
  png_set_scale_16(png);
  png_set_packing(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  // Interlace handling lets png_read_image run all Adam7 passes over the full rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  result = Bitmap(static_cast<int>(width), static_cast<int>(height));
  // `rows` belongs to the caller, so its memory is freed by a destructor even after a longjmp.
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = result.row(static_cast<int>(y));
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Bitmap DecodePng(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw ImagingError("Not a PNG file");
  if (std::optional<Bitmap> common = DecodeCommonPng(bytes)) return std::move(*common);
  Source source{bytes};
  Bitmap result;
  std::vector<png_bytep> rows;
  char message[128] = {};
  if (!Decode(source, result, rows, message, sizeof message)) {
    throw ImagingError(std::string("Cannot read the PNG file: ") + message);
  }
  return result;
}

Bitmap ReadPng(const std::string& path) {
  return DecodePng(ReadWholeFile(path));
}

}  // namespace gleam::imaging
