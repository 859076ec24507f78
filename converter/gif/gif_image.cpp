/*
 * Keeps the Logical Screen in step with the frames and builds the cached document bitmap. Frames
 * report size changes through FrameResized, which only grows the header, and warns when a screen
 * already set was too small. The header's own setters instead refuse a size that would cut off a
 * frame. Each change calls Changed, which drops document_bitmap_, so the next AssignTo rebuilds it
 * from frame 0.
 */
#include "converter/gif/gif_image.h"

#include <algorithm>
#include <cstring>

namespace gleam::gif {

TGIFImage::TGIFImage() : header_(*this) {}

// Frames are freed one by one, from the last, while the header and global table they point at
// still exist.
TGIFImage::~TGIFImage() { frames_.Clear(); }

int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  // A frame made for another document points at that document's tables and handlers.
  if (!frame || &frame->Image() != this) throw GIFException(kMsgUnsupportedObject);
  // The reference is taken before the move; the list then owns the frame, so `added` stays valid.
  TGIFSubImage& added = *frame;
  const int index = frames_.Add(std::move(frame));
  FrameResized(added);  // covers a position set after the size
  Changed();
  return index;
}

void TGIFImage::Clear() {
  Changed();
  frames_.Clear();
  GlobalColors().Clear();
  header_.width_ = 0;
  header_.height_ = 0;
}

void TGIFImage::FrameResized(const TGIFSubImage& frame) {
  // Clamped so that the uint16 header can hold it; e.g. Left 65000 + Width 1000 gives 66000,
  // stored as 65535.
  const int right = std::min(frame.Left() + frame.Width(), 0xFFFF);
  const int bottom = std::min(frame.Top() + frame.Height(), 0xFFFF);
  bool warned = false;
  if (header_.width_ < right) {
    // A zero size means no screen was set yet, so growing from it is silent; growing a screen that
    // was set warns.
    if (header_.width_ > 0) {
      Warning(kMsgImageWidthTooSmall);
      warned = true;
    }
    header_.width_ = static_cast<std::uint16_t>(right);
    Changed();
  }
  if (header_.height_ < bottom) {
    if (header_.height_ > 0) {
      Warning(kMsgImageHeightTooSmall);
      warned = true;
    }
    header_.height_ = static_cast<std::uint16_t>(bottom);
    Changed();
  }
  // One summary warning after the per-axis ones.
  if (warned) Warning(kMsgImageExceedsScreen);
}

void TGIFHeader::SetWidth(std::uint16_t width) {
  for (const auto& frame : image_->Frames()) {
    // Unlike FrameResized this never grows or clamps; e.g. a frame at Left 10 with Width 20 needs
    // a width of at least 30.
    if (frame->Left() + frame->Width() > width) throw GIFException(kMsgImageWidthTooSmall);
  }
  if (width != width_) image_->Changed();
  width_ = width;
}

void TGIFHeader::SetHeight(std::uint16_t height) {
  for (const auto& frame : image_->Frames()) {
    if (frame->Top() + frame->Height() > height) throw GIFException(kMsgImageHeightTooSmall);
  }
  if (height != height_) image_->Changed();
  height_ = height;
}

TGIFVersion TGIFImage::Version() const {
  // SaveToStream rejects gvUnknown, so a document without frames cannot be written.
  if (frames_.Empty()) return gvUnknown;
  for (const auto& frame : frames_) {
    if (frame->Version() == gv89a) return gv89a;
  }
  return gv87a;
}

int TGIFImage::BitsPerPixel() const {
  // Starts from the global table, so a document without local tables still reports its global
  // width.
  int bits = GlobalColors().BitsPerPixel();
  for (const auto& frame : frames_) bits = std::max(bits, frame->LocalColors().BitsPerPixel());
  return bits;
}

void TGIFImage::Warning(const std::string& message) const {
  // Warnings are dropped when no handler is set.
  if (WarningHandler) WarningHandler(*this, 1, message);
}

void TGIFImage::Progress(TProgressStage stage, int percent, const std::string& message) const {
  if (OnProgress) OnProgress(*this, stage, percent, message);
}

namespace {

// An 8-bit bitmap of the frame's indices with its active colour table.
imaging::Bitmap FrameAsBitmap(const TGIFSubImage& frame) {
  imaging::Bitmap bitmap(frame.Width(), frame.Height(), imaging::PixelFormat::Indexed8);
  bitmap.palette() = frame.ActiveColorMap().ToPalette();
  // An empty frame leaves the bitmap as constructed.
  if (!frame.Empty()) std::memcpy(bitmap.data(), frame.Indices().data(), frame.Indices().size());
  return bitmap;
}

}  // namespace

void TGIFImage::AssignTo(imaging::Bitmap& destination) {
  // Built once, then reused until Changed resets it.
  if (!document_bitmap_) {
    if (frames_.Empty()) {
      document_bitmap_.emplace();
    } else {
      const TGIFSubImage& first = frames_[0];
      if (first.Width() == Width() && first.Height() == Height()) {
        // Frame 0 covers the screen exactly: its imported bitmap is reused when kept, else one is
        // built from its indices.
        document_bitmap_ = first.FrameBitmap() != nullptr ? *first.FrameBitmap() : FrameAsBitmap(first);
      } else {
        // Frame 0 drawn onto a screen of background index 0.
        imaging::Bitmap screen(Width(), Height(), imaging::PixelFormat::Indexed8);
        screen.palette() = first.ActiveColorMap().ToPalette();
        // Clipped at the screen's right edge and never negative; e.g. a screen 100 wide with Left
        // 90 and Width 20 copies 10 columns.
        const int columns = std::max(0, std::min<int>(first.Width(), Width() - first.Left()));
        // Stops at the frame's last row or the screen's bottom; an empty frame copies no rows.
        for (int y = 0; y < first.Height() && first.Top() + y < Height() && !first.Empty(); ++y) {
          std::memcpy(screen.row(first.Top() + y) + first.Left(),
                      first.Indices().data() + static_cast<std::size_t>(y) * first.Width(),
                      static_cast<std::size_t>(columns));
        }
        document_bitmap_ = std::move(screen);
      }
    }
  }
  destination = *document_bitmap_;
}

}  // namespace gleam::gif
