// TGIFSubImage::Assign: a bitmap becomes the frame's index buffer and local colour table.

#include <array>

#include "converter/gif/gif_image.h"
#include "converter/gif/reduce_to_palette.h"

namespace gleam::gif {
namespace {

constexpr const char* kConverting = "Converting...";
constexpr int kProgressRowStep = 32;

// Remembers the 8 colours used last, so that runs of recent colours skip the table search.
class RecentColorRing {
 public:
  int IndexOf(imaging::Rgb colour, TGIFColorMap& table) {
    for (int step = 0; step < kSlots; ++step) {
      const int slot = (last_hit_ - step + kSlots) % kSlots;
      if (used_[slot] && colours_[slot] == colour) {
        last_hit_ = slot;
        return indices_[slot];
      }
    }
    const int index = table.AppendUniqueColor(colour);
    next_ = (next_ + 1) % kSlots;
    colours_[next_] = colour;
    indices_[next_] = index;
    used_[next_] = true;
    last_hit_ = next_;
    return index;
  }

 private:
  static constexpr int kSlots = 8;
  std::array<imaging::Rgb, kSlots> colours_{};
  std::array<int, kSlots> indices_{};
  std::array<bool, kSlots> used_{};
  int last_hit_ = 0;
  int next_ = kSlots - 1;
};

void ReportRowProgress(const TGIFImage& image, int row, int height) {
  if (row % kProgressRowStep == 0) image.Progress(TProgressStage::psRunning, row * 100 / height, kConverting);
}

}  // namespace

void TGIFSubImage::Assign(const imaging::Bitmap& source) {
  Clear();
  if (source.empty()) return;
  TakeSize(source.width(), source.height());
  if (source.format() != imaging::PixelFormat::Bgr24) {
    AssignReduced(source);
  } else {
    AssignReduced(ReduceToPalette(source, image_->PaletteMethod, image_->DiffusionMode, image_->PaletteBits, nullptr));
  }
}

void TGIFSubImage::Assign(imaging::Bitmap&& source) {
  if (source.format() == imaging::PixelFormat::Bgr24) {
    Assign(static_cast<const imaging::Bitmap&>(source));
    return;
  }
  Clear();
  if (source.empty()) return;
  TakeSize(source.width(), source.height());
  AssignReduced(std::move(source));
}

// Sets the bounds as SetWidth then SetHeight do (the screen grows, with its warnings, in that
// order) without filling an index buffer that the import overwrites at once.
void TGIFSubImage::TakeSize(int width, int height) {
  width_ = static_cast<std::uint16_t>(width);
  height_ = 0;
  image_->FrameResized(*this);
  height_ = static_cast<std::uint16_t>(height);
  image_->FrameResized(*this);
}

void TGIFSubImage::AssignReduced(imaging::Bitmap bitmap) {
  // A reduction with settings outside their ranges gives no picture; reading rows of it fails
  // here rather than leaving a frame whose indices have no colour table.
  if (bitmap.width() != width_ || bitmap.height() != height_) {
    indices_.assign(static_cast<std::size_t>(width_) * height_, 0);
    throw GIFException("Scan line index out of range");
  }

  const std::size_t pixel_count = static_cast<std::size_t>(width_) * height_;
  if (bitmap.format() == imaging::PixelFormat::Indexed8) {
    indices_.assign(bitmap.data(), bitmap.data() + pixel_count);
  } else {
    indices_.assign(pixel_count, 0);
  }
  image_->Progress(TProgressStage::psStarting, 0, kConverting);
  try {
    const int width = width_;
    const int height = height_;
    switch (bitmap.format()) {
      case imaging::PixelFormat::Indexed8:
        local_colors_.Assign(bitmap.palette());
        for (int y = 0; y < height; ++y) ReportRowProgress(*image_, y, height);
        break;
      case imaging::PixelFormat::Indexed4:
      case imaging::PixelFormat::Indexed1:
        local_colors_.Assign(bitmap.palette());
        for (int y = 0; y < height; ++y) {
          ReportRowProgress(*image_, y, height);
          for (int x = 0; x < width; ++x) {
            indices_[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(bitmap.index(x, y));
          }
        }
        break;
      case imaging::PixelFormat::Bgr24: {
        RecentColorRing ring;
        for (int y = 0; y < height; ++y) {
          ReportRowProgress(*image_, y, height);
          const std::uint8_t* pixel = bitmap.row(y);
          for (int x = 0; x < width; ++x, pixel += 3) {
            const int index = ring.IndexOf({pixel[2], pixel[1], pixel[0]}, local_colors_);
            indices_[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(index);
          }
        }
        break;
      }
    }
  } catch (...) {
    image_->Progress(TProgressStage::psEnding, 0, kConverting);
    throw;
  }
  frame_bitmap_ = std::move(bitmap);
  image_->Progress(TProgressStage::psEnding, 100, kConverting);
}

}  // namespace gleam::gif
