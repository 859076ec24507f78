// Decodes arbitrary bytes with one of the picture readers that `encode` uses, chosen at
// build time by PICTURE_READER (png_fast, png, jpeg, bmp, gif). Any crash, hang or sanitizer
// report is a fault: bad pictures must end in ImagingError.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/bitmap.h"
#include "imaging/bmp_reader.h"
#include "imaging/gif_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/png_fast_decode.h"
#include "imaging/png_reader.h"

namespace {

using gleam::imaging::Bitmap;

// Touches every row so that a picture shorter than it claims shows under the sanitizer.
void Touch(const Bitmap& picture) {
  volatile std::uint8_t sum = 0;
  if (picture.stride() == 0) return;
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* row = picture.row(y);
    sum = sum + row[0] + row[picture.stride() - 1];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
#if defined(PICTURE_READER_png_fast)
    if (const auto picture = gleam::imaging::DecodeCommonPng(bytes)) Touch(*picture);
#elif defined(PICTURE_READER_png)
    Touch(gleam::imaging::DecodePng(bytes));
#elif defined(PICTURE_READER_jpeg)
    Touch(gleam::imaging::DecodeJpeg(bytes));
#elif defined(PICTURE_READER_bmp)
    Touch(gleam::imaging::DecodeBmp(bytes));
#elif defined(PICTURE_READER_gif)
    Touch(gleam::imaging::DecodeGif(bytes));
#else
#error "PICTURE_READER is not set"
#endif
  } catch (const gleam::imaging::ImagingError&) {
  }
  return 0;
}
