/*
 * Maps the depth pair of FileParameters onto the four pixel formats the writers accept, and
 * rejects any other pair.
 */
#include "imaging/file_parameters.h"

namespace gleam::imaging {

PixelFormat DepthFormat(const FileParameters& parameters) {
  const int bits = parameters.bits_per_sample;
  const int samples = parameters.samples_per_pixel;
  if (samples == 1 && bits == 1) return PixelFormat::Indexed1;
  if (samples == 1 && bits == 4) return PixelFormat::Indexed4;
  if (samples == 1 && bits == 8) return PixelFormat::Indexed8;
  if (samples == 3 && bits == 8) return PixelFormat::Bgr24;
  // E.g. 16 bits x 1 sample ends here, with both numbers in the message.
  throw ImagingError("Unsupported colour depth " + std::to_string(bits) + " bits x " +
                     std::to_string(samples) + " samples");
}

}  // namespace gleam::imaging
