/*
 * Decodes JPEG bytes into a 24-bit BGR bitmap with libjpeg's in-memory source. Decompress does the
 * libjpeg work under a setjmp handler fed by JpegErrorManager and reports failure through its
 * return value and message. DecodeJpeg turns that failure into ImagingError, and ReadJpeg reads
 * the whole file first.
 */
#include "imaging/jpeg_reader.h"

#include "imaging/file_output.h"
#include "imaging/jpeg_error.h"
#include "imaging/read_limits.h"

namespace gleam::imaging {
namespace {

// Decodes into `result` (sized once the header is known); false with `message` on error.
// Free of objects with destructors in its own frame because errors leave it by longjmp.
bool Decompress(std::span<const std::uint8_t> bytes, Bitmap& result, char* message) {
  jpeg_decompress_struct info{};
  JpegErrorManager errors;
  InstallJpegErrorManager(reinterpret_cast<jpeg_common_struct*>(&info), errors);
  // Reached again through longjmp from error_exit, so the decompressor is destroyed here by hand.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // The size limits and CMYK/YCCK colour are refused before any pixel memory is allotted.
  if (!AcceptableReadSize(info.image_width, info.image_height) || info.jpeg_color_space == JCS_CMYK ||
      info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "unsupported size or colour space");
    return false;
  }
  // libjpeg-turbo's extended colour space writes B, G, R straight into the bitmap rows, for
  // greyscale input as well.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  result = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = result.row(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes) {
  Bitmap result;
  char message[JMSG_LENGTH_MAX] = {};
  if (!Decompress(bytes, result, message))
    throw ImagingError(std::string("Cannot read the JPEG file: ") + message);
  return result;
}

Bitmap ReadJpeg(const std::string& path) {
  return DecodeJpeg(ReadWholeFile(path));
}

}  // namespace gleam::imaging
