#pragma once

#include <functional>

#include "converter/gif/gif_image.h"

namespace gleam::gif {

// Every frame from the last to the second merged with the frame before it (skipping frames
// that dispose to previous), as TGIFSubImage::MergeWithPrevious does one after the other.
// Frames with their own colour tables are compared on the worker threads; `visited` is
// called for each frame, last first, with whether it now has transparency.
void MergeAllWithPrevious(TGIFImage& image, const std::function<void(bool)>& visited);

}  // namespace gleam::gif
