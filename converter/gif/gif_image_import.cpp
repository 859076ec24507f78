/*
 * Builds a frame from a bitmap, then hands it to the pointer overload of AddFrame, which checks
 * its document and grows the screen; Assign clears the document first.
 */
#include "converter/gif/gif_image.h"

namespace gleam::gif {

int TGIFImage::AddFrame(const imaging::Bitmap& source) {
  auto frame = std::make_unique<TGIFSubImage>(*this);
  frame->Assign(source);  // on failure the half-built frame is freed here
  return AddFrame(std::move(frame));
}

int TGIFImage::AddFrame(imaging::Bitmap&& source) {
  auto frame = std::make_unique<TGIFSubImage>(*this);
  frame->Assign(std::move(source));
  return AddFrame(std::move(frame));
}

void TGIFImage::Assign(const imaging::Bitmap& source) {
  Clear();
  AddFrame(source);
}

}  // namespace gleam::gif
