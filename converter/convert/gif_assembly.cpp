/*
 * Builds a run's animated GIF from captured pictures in one of four qualities and writes it in
 * Finish. "General" and "Good" reduce each picture to a palette and add it as a frame of a
 * TGIFImage document, optionally reducing one picture on another thread while the next is
 * captured. "Best" keeps every picture as raw 24-bit rows in one strip and reduces them all at the
 * end against a shared palette; "Fine" hands pictures to a FineGifEncoder. Transparent runs carry
 * one alpha byte per pixel, reserve a transparent palette index and dispose frames whose pixels
 * are later cleared. Each path reads the dialog's cycle and delay choices and writes the
 * normalised delay text back; Finish, called after the last picture, joins outstanding reductions
 * before optimising and saving.
 */
#include "converter/convert/gif_assembly.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "converter/convert/convert_error.h"
#include "converter/convert/delay.h"
#include "converter/gif/fine_gif_encoder.h"
#include "converter/gif/frame_workers.h"
#include "converter/gif/gif_image.h"
#include "converter/gif/reduce_to_palette.h"
#include "imaging/gif_transparency.h"
#include "imaging/wu_quantizer.h"

namespace gleam::convert {

namespace {

// All five frame optimisations, applied by Finish to every non-"Fine" document just before it is
// saved.
constexpr gif::TFrameOptimizations kAllOptimizations =
    gif::foCrop | gif::foMerge | gif::foCleanup | gif::foColorMaps | gif::foReduceColors;

// Copies `picture` into a 24-bit frame of exactly width x height, cropping or leaving black
// what does not overlap, as drawing it at (0, 0) would.
void CopyRows(const imaging::Bitmap& picture, int width, int height, std::uint8_t* target) {
  // A 24-bit picture is read in place; any other format is converted once into `source`, and `bgr`
  // refers to whichever one holds the rows.
  imaging::Bitmap source =
      picture.format() == imaging::PixelFormat::Bgr24 ? imaging::Bitmap() : ToBgr24(picture);
  const imaging::Bitmap& bgr = picture.format() == imaging::PixelFormat::Bgr24 ? picture : source;
  std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  std::size_t copy_bytes = static_cast<std::size_t>(std::min(width, bgr.width())) * 3;
  // Each target row is zeroed before the overlap is copied, so a 120 x 80 picture in a 100 x 100
  // frame gives the first 300 bytes of source rows 0..79 and black rows 80..99.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = target + row_bytes * y;
    std::memset(row, 0, row_bytes);
    if (y < bgr.height()) std::memcpy(row, bgr.row(y), copy_bytes);
  }
}

// The one palette of the "Best" strip: none when all frames together hold at most 256
// colours (they stay exact), otherwise Wu's palette of 256 colours over every pixel of every
// frame, onto which each frame is then diffused.
std::optional<imaging::Palette> SharedPalette(const std::vector<std::uint8_t>& strip) {
  // Colours are keyed as blue | green << 8 | red << 16 from each pixel's three bytes; counting
  // stops at 257 because only whether 256 is exceeded matters.
  std::unordered_set<std::uint32_t> colours;
  for (std::size_t i = 0; i < strip.size(); i += 3) {
    colours.insert(strip[i] | strip[i + 1] << 8 | strip[i + 2] << 16);
    if (colours.size() > 256) break;
  }
  if (colours.size() <= 256) return std::nullopt;
  // The palette depends only on how often each colour occurs, so the pixels are laid out
  // in rows of a width that keeps the picture within the largest bitmap. The last row is
  // completed with the last pixel's colour (fewer than one row's pixels).
  std::size_t pixels = strip.size() / 3;
  // Example: three 100 x 100 frames give 30000 pixels, hence 16384 columns and 2 rows; the 2768
  // cells after the last pixel are filled by the loop below.
  int columns = static_cast<int>(std::min<std::size_t>(pixels, 16384));
  std::size_t rows = (pixels + columns - 1) / columns;
  // Checked before the grid is allocated, so an oversized strip fails with a message instead of a
  // bitmap of impossible height.
  if (rows > static_cast<std::size_t>(imaging::kMaxBitmapSide)) {
    throw ConvertError("The \"Best\" quality cannot hold this many pictures of this size.");
  }
  imaging::Bitmap grid(columns, static_cast<int>(rows));
  // The strip becomes the grid's leading bytes, which relies on a new bitmap being 24-bit with
  // unpadded rows, as CopyRows and Finish also assume.
  std::memcpy(grid.data(), strip.data(), strip.size());
  for (std::size_t i = strip.size(); i < grid.byte_size(); i += 3)
    std::memcpy(grid.data() + i, strip.data() + strip.size() - 3, 3);
  return imaging::WuPalette(grid, 256);
}

}  // namespace

AnimatedGifAssembly::AnimatedGifAssembly(GifQuality quality, int frame_width, int frame_height,
                                         bool transparent)
    : quality_(quality),
      frame_width_(frame_width),
      frame_height_(frame_height),
      document_(std::make_unique<gif::TGIFImage>()),
      transparent_(transparent) {
  // Checked before the quality switch, so a transparent "Fine" run fails before any encoder is
  // created.
  if (transparent && quality == GifQuality::Fine)
    throw ConvertError(
        "The \"Fine\" GIF quality cannot keep transparency; choose \"General\", \"Good\" or \"Best\".");
  switch (quality) {
    case GifQuality::General:
      document_->Encoding = gif::encLZW;
      // DefaultPaletteBits is a gif namespace variable, not a member of this document, so the
      // value stays set after this assembly is gone.
      gif::DefaultPaletteBits = 8;
      break;
    case GifQuality::Good:
      document_->PaletteMethod = gif::palWebCube;
      document_->DiffusionMode = gif::dfFloydSteinberg;
      break;
    case GifQuality::Best:
      document_->PaletteMethod = gif::palOctree;
      // Only "Best" and "Fine" check the size here, since they size their own buffers from it: the
      // strip and the Fine encoder.
      if (frame_width < 1 || frame_height < 1)
        throw ConvertError("The output size must be at least 1 x 1 pixels.");
      break;
    case GifQuality::Fine:
      if (frame_width < 1 || frame_height < 1)
        throw ConvertError("The output size must be at least 1 x 1 pixels.");
      fine_ = std::make_unique<gif::FineGifEncoder>(frame_width, frame_height);
      break;
  }
}

AnimatedGifAssembly::~AnimatedGifAssembly() = default;

int AnimatedGifAssembly::picture_count() const {
  // "Best" counts pictures in the strip; "General" and "Good" count frames already in the document
  // plus those still being reduced, so a picture counts as soon as it is handed in.
  if (fine_) return fine_->picture_count();
  return quality_ == GifQuality::Best ? strip_pictures_
                                      : document_->Frames().Count() + static_cast<int>(pending_.size());
}

imaging::Bitmap AnimatedGifAssembly::PrepareFrame(imaging::Bitmap picture) const {
  // "Best" and "Fine" keep the picture untouched because they reduce or encode it later
  // themselves.
  if (quality_ == GifQuality::Best || fine_) return picture;
  return ReduceAsFrame(std::move(picture));
}

imaging::Bitmap AnimatedGifAssembly::ReduceAsFrame(imaging::Bitmap picture) const {
  // Only a non-empty 24-bit picture is reduced, with the document's own palette method, diffusion
  // and palette bits; anything else, or a reduction that does not give an 8-bit indexed picture of
  // the same size, is returned unchanged.
  if (picture.format() != imaging::PixelFormat::Bgr24 || picture.empty()) return picture;
  // The frame import reduces a 24-bit picture exactly so and takes a palette picture as it is.
  imaging::Bitmap reduced = gif::ReduceToPalette(picture, document_->PaletteMethod, document_->DiffusionMode,
                                                 document_->PaletteBits, nullptr);
  const bool usable = reduced.format() == imaging::PixelFormat::Indexed8 &&
                      reduced.width() == picture.width() && reduced.height() == picture.height();
  if (usable) return reduced;
  return picture;
}

imaging::Bitmap AnimatedGifAssembly::ReduceClearedFrame(imaging::Bitmap picture,
                                                        const std::vector<std::uint8_t>& alpha) const {
  // The picture is made 24-bit so that FillClearPixels writes into 24-bit pixels before the
  // palette is chosen from them.
  if (picture.format() != imaging::PixelFormat::Bgr24) picture = imaging::ToBgr24(picture);
  imaging::FillClearPixels(picture, alpha);
  return ReduceAsFrame(std::move(picture));
}

void AnimatedGifAssembly::AddTransparentFrame(imaging::Bitmap&& reduced,
                                              const std::vector<std::uint8_t>& alpha, bool loop,
                                              std::uint16_t delay_hundredths) {
  // The transparent index is reserved in an indexed palette, so a frame whose reduction fell back
  // to 24-bit, or has another size, is refused here.
  if (reduced.format() != imaging::PixelFormat::Indexed8 || reduced.width() != frame_width_ ||
      reduced.height() != frame_height_)
    throw ConvertError("A picture could not be brought to a palette with a transparent entry.");
  // The returned index becomes the frame's transparent colour in its graphic control extension,
  // which AddFrameExtensions must create before it is looked up.
  const int transparent = imaging::ReserveTransparentIndex(reduced, alpha);
  const int index = document_->AddFrame(std::move(reduced));
  AddFrameExtensions(index, loop, delay_hundredths);
  gif::TGIFGraphicControlExtension& control = *document_->Frames()[index].ControlExtension();
  control.SetTransparentColorFlag(true);
  control.SetTransparentIndex(transparent);
  // The frame before stays on screen under this one unless it is disposed: it must be when
  // it shows a pixel that this frame clears.
  std::vector<std::uint8_t> opaque(alpha.size());
  // Example: if pixel 7 was opaque in the previous frame and is clear now, the previous frame gets
  // disposal method 2 (restore to background); otherwise it keeps its disposal. previous_opaque_
  // is empty before the first transparent frame, so that frame never triggers this.
  bool clears_shown_pixel = false;
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    opaque[i] = !imaging::IsClearInGif(alpha, i);
    clears_shown_pixel =
        clears_shown_pixel || (!opaque[i] && i < previous_opaque_.size() && previous_opaque_[i]);
  }
  if (index > 0 && clears_shown_pixel)
    document_->Frames()[index - 1].ControlExtension()->SetDisposalMethod(2);
  previous_opaque_ = std::move(opaque);
}

void AnimatedGifAssembly::UseTransparentBackground() {
  // Decoders that restore a disposed frame to the screen's background colour (rather than
  // clearing it) then restore transparency too.
  for (const auto& frame : document_->Frames())
    if (frame->HasTransparency() && frame->LocalColors().Empty()) {
      // Only a frame drawing from the global colour table qualifies, since the header's background
      // index refers to that table; the first such frame decides and the rest are not looked at.
      document_->Header().SetBackgroundColorIndex(frame->ControlExtension()->TransparentIndex());
      return;
    }
}

void AnimatedGifAssembly::AddPicture(imaging::Bitmap&& picture, GifFrameChoices& choices) {
  // "General" and "Good" take ownership of the picture; "Best" and "Fine" go to the const
  // overload, the cast choosing it rather than this overload again.
  if (quality_ != GifQuality::Best && !fine_) {
    AddFrame(std::move(picture), choices);
    return;
  }
  AddPicture(static_cast<const imaging::Bitmap&>(picture), choices);
}

void AnimatedGifAssembly::AddPicture(const imaging::Bitmap& picture, GifFrameChoices& choices) {
  if (fine_) {
    AddFinePicture(picture, choices);
    return;
  }
  if (quality_ != GifQuality::Best) {
    AddFrame(picture, choices);
    return;
  }
  // Each picture adds exactly frame_width_ x frame_height_ x 3 bytes, so picture n starts at n
  // times that size, which Finish relies on when it cuts the strip back into frames.
  std::size_t frame_bytes = static_cast<std::size_t>(frame_width_) * 3 * frame_height_;
  strip_.resize(strip_.size() + frame_bytes);
  CopyRows(picture, frame_width_, frame_height_, strip_.data() + strip_.size() - frame_bytes);
  ++strip_pictures_;
}

void AnimatedGifAssembly::AddFinePicture(const imaging::Bitmap& picture, GifFrameChoices& choices) {
  // The loop choice is read only when the first picture arrives; the delay is read, and its
  // normalised text written back, for every picture.
  if (fine_->picture_count() == 0) fine_->SetLoop(choices.cycle());
  const double seconds = ParseDelaySeconds(choices.ani_delay_text());
  choices.set_ani_delay_text(FormatDelaySeconds(seconds));
  // A 24-bit picture of the output size is passed as it is; any other is first copied into a new
  // frame, cropped or padded with black.
  if (picture.format() == imaging::PixelFormat::Bgr24 && picture.width() == frame_width_ &&
      picture.height() == frame_height_) {
    fine_->AddPicture(picture, DelayHundredths(seconds));
    return;
  }
  imaging::Bitmap frame(frame_width_, frame_height_);
  CopyRows(picture, frame_width_, frame_height_, frame.data());
  fine_->AddPicture(frame, DelayHundredths(seconds));
}

void AnimatedGifAssembly::AddFrame(const imaging::Bitmap& frame, GifFrameChoices& choices) {
  AddFrameExtensions(document_->AddFrame(frame), choices);
}

void AnimatedGifAssembly::AddFrame(imaging::Bitmap&& frame, GifFrameChoices& choices) {
  AddFrameExtensions(document_->AddFrame(std::move(frame)), choices);
}

void AnimatedGifAssembly::AddFrameExtensions(int index, GifFrameChoices& choices) {
  // Only frame 0 can carry the looping extension, and only when the cycle choice is set.
  const bool loop = index == 0 && choices.cycle();
  const double seconds = ParseDelaySeconds(choices.ani_delay_text());
  AddFrameExtensions(index, loop, DelayHundredths(seconds));
  // The delay box then shows the value as used: text that did not parse becomes 0.1, and 0.50
  // becomes 0.5.
  choices.set_ani_delay_text(FormatDelaySeconds(seconds));
}

void AnimatedGifAssembly::AddFrameExtensions(int index, bool loop, std::uint16_t delay_hundredths) {
  gif::TGIFSubImage& added = document_->Frames()[index];
  // The optimizer drops every frame's palette bitmap before the file is written; dropping it
  // now lets the next picture reuse its memory instead of holding a copy of every frame.
  added.DropFrameBitmap();
  if (loop) {
    auto& extension = added.FrameExtensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(added));
    // A loop count of 0 in the Netscape extension means repeat forever.
    extension.SetLoopCount(0);
  }
  // Added after the loop extension, so on the first frame the loop extension comes first.
  auto& control = added.FrameExtensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(added));
  control.SetDelayHundredths(delay_hundredths);
}

void AnimatedGifAssembly::AddPictureOverlapped(imaging::Bitmap picture, GifFrameChoices& choices,
                                               std::vector<std::uint8_t> alpha) {
  // For transparency the picture and its alpha, one byte per pixel, must already be at the output
  // size; other runs accept any size.
  if (transparent_ && (picture.width() != frame_width_ || picture.height() != frame_height_ ||
                       alpha.size() != static_cast<std::size_t>(frame_width_) * frame_height_))
    throw ConvertError("A transparent GIF needs each picture's alpha at the output size.");
  // "Best" fills the clear pixels now, since the strip keeps only colours, and stores the alpha in
  // alpha_strip_ in the same order as the pictures.
  if (transparent_ && quality_ == GifQuality::Best) {
    if (picture.format() != imaging::PixelFormat::Bgr24) picture = imaging::ToBgr24(picture);
    imaging::FillClearPixels(picture, alpha);
    alpha_strip_.insert(alpha_strip_.end(), alpha.begin(), alpha.end());
  }
  // "Best", "Fine" and a non-transparent run with fewer than two workers add the picture at once;
  // transparent runs otherwise always queue, so their frames join through AddTransparentFrame.
  if (quality_ == GifQuality::Best || fine_ || (gif::FrameWorkerCount() < 2 && !transparent_)) {
    AddPicture(std::move(picture), choices);
    return;
  }
  PendingFrame pending;
  // picture_count() includes pending pictures, so only the first picture handed in carries the
  // loop. The delay is read when the picture is handed in, not when its frame joins.
  pending.loop = picture_count() == 0 && choices.cycle();
  const double seconds = ParseDelaySeconds(choices.ani_delay_text());
  pending.delay_hundredths = DelayHundredths(seconds);
  choices.set_ani_delay_text(FormatDelaySeconds(seconds));
  if (transparent_) {
    // With fewer than two workers the reduction is deferred and runs on this thread when get() is
    // called. The lambda holds its own copy of alpha, taken before pending.alpha is moved in, and
    // holds `this`, so every pending frame must be joined while the assembly lives.
    pending.reduced = std::async(gif::FrameWorkerCount() < 2 ? std::launch::deferred : std::launch::async,
                                 [this, source = std::move(picture), alpha]() mutable {
                                   return ReduceClearedFrame(std::move(source), alpha);
                                 });
    pending.alpha = std::move(alpha);
  } else {
    pending.reduced = std::async(std::launch::async, [this, source = std::move(picture)]() mutable {
      return ReduceAsFrame(std::move(source));
    });
  }
  // Joining down to one pending frame leaves only the newest reduction running, so reduction
  // overlaps the capture of the next picture while frames still join in the order they were handed
  // in.
  pending_.push_back(std::move(pending));
  while (pending_.size() > 1) JoinOldestPending();
}

void AnimatedGifAssembly::JoinOldestPending() {
  // get() waits for the reduction and rethrows any exception it raised, so a failed reduction
  // surfaces in the caller of AddPictureOverlapped or Finish.
  PendingFrame pending = std::move(pending_.front());
  pending_.pop_front();
  if (transparent_) {
    AddTransparentFrame(pending.reduced.get(), pending.alpha, pending.loop, pending.delay_hundredths);
    return;
  }
  const int index = document_->AddFrame(pending.reduced.get());
  AddFrameExtensions(index, pending.loop, pending.delay_hundredths);
}

// Pending reductions are joined first so every frame is in the document before anything is saved.
// A run with no frames writes no file and returns false.
bool AnimatedGifAssembly::Finish(const std::string& file_name, GifFrameChoices& choices,
                                 const std::function<void()>& between_frames) {
  while (!pending_.empty()) JoinOldestPending();
  if (fine_) {
    if (fine_->picture_count() < 1) return false;
    fine_->SaveToFile(file_name);
    return true;
  }
  if (quality_ == GifQuality::Best && strip_pictures_ > 0) {
    std::vector<std::uint8_t> strip;
    // Swapping the strip into a local leaves strip_ empty and frees its memory when Finish ends,
    // even if a later step throws.
    strip.swap(strip_);
    std::optional<imaging::Palette> shared = SharedPalette(strip);
    // Each frame is brought to the shared palette and reduced as the document's import
    // would reduce it on the worker threads, a batch at a time; the frames then join the
    // document in order, as if each had been added as a 24-bit picture.
    const std::size_t frame_bytes = static_cast<std::size_t>(frame_width_) * 3 * frame_height_;
    // Frames are reduced in batches of four per worker, so only one batch of finished frames is
    // held at a time; with 2 workers and 10 pictures the batches hold 8 and 2. The max keeps the
    // batch at least 1.
    const int batch = std::max(1, 4 * gif::FrameWorkerCount());
    std::vector<imaging::Bitmap> ready;
    for (int first = 0; first < strip_pictures_; first += batch) {
      const int size = std::min(batch, strip_pictures_ - first);
      ready.assign(static_cast<std::size_t>(size), imaging::Bitmap());
      gif::ForEachFrame(size, [&](int k) {
        imaging::Bitmap frame(frame_width_, frame_height_);
        std::memcpy(frame.data(), strip.data() + frame_bytes * (first + k), frame_bytes);
        if (shared)
          frame = imaging::ToBgr24(
              gif::ReduceToPalette(frame, gif::palCustom, gif::dfFloydSteinberg, 8, &*shared));
        ready[k] = ReduceAsFrame(std::move(frame));
      });
      for (int k = 0; k < size; ++k) {
        // between_frames runs on this thread before each frame joins the document, after its whole
        // batch has been reduced.
        if (between_frames) between_frames();
        if (transparent_) {
          const std::size_t pixels = frame_bytes / 3;
          // The alpha of picture first + k starts pixels * (first + k) bytes into alpha_strip_,
          // matching the strip's order.
          const auto from = alpha_strip_.begin() + static_cast<std::ptrdiff_t>(pixels * (first + k));
          const std::vector<std::uint8_t> alpha(from, from + static_cast<std::ptrdiff_t>(pixels));
          // The loop goes on the first frame to join the document, and the delay text is read and
          // normalised per frame, as in AddFrameExtensions.
          const bool loop = document_->Frames().Count() == 0 && choices.cycle();
          const double seconds = ParseDelaySeconds(choices.ani_delay_text());
          AddTransparentFrame(std::move(ready[k]), alpha, loop, DelayHundredths(seconds));
          choices.set_ani_delay_text(FormatDelaySeconds(seconds));
        } else {
          AddFrame(std::move(ready[k]), choices);
        }
        // The moved-from slot is reset so that the batch vector holds no frame after it has
        // joined.
        ready[k] = imaging::Bitmap();
      }
    }
    strip_pictures_ = 0;
    alpha_strip_.clear();
  }
  document_->OptimizeFrames(kAllOptimizations, gif::palNone, gif::dfNone, 8);
  // "Best" skips ShareColorMap; "General" and "Good" share one colour map after optimising.
  if (quality_ != GifQuality::Best) document_->ShareColorMap();
  // The background index is chosen after optimising and sharing, so it reads the colour tables the
  // saved file will have.
  if (transparent_) UseTransparentBackground();
  if (document_->Frames().Count() < 1) return false;
  document_->SaveToFile(file_name);
  return true;
}

}  // namespace gleam::convert
