#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "converter/convert/run_interfaces.h"
#include "imaging/bitmap.h"

namespace gleam::gif {
class TGIFImage;
class FineGifEncoder;
}  // namespace gleam::gif

namespace gleam::convert {

// The animated GIF of one run: a TGIFImage set up for the chosen quality, one frame per
// picture with its loop and control extensions, and at the end the optimizer, the shared
// colour table and the file. With "Best" the pictures are first gathered on a strip that is
// brought to one palette of at most 256 colours over all frames before they become frames.
// "Fine" hands the pictures to its own two-pass encoder, which keeps them in a temporary file.
//
// A transparent assembly takes each picture with its alpha: clear pixels take a palette entry
// marked transparent, and a frame is disposed to the background when the next one clears
// any pixel it shows (the optimizer then leaves that frame whole).
class AnimatedGifAssembly {
 public:
  // Creates the document with the quality's settings; "General" then sets the encoder's
  // process-wide DefaultPaletteBits to 8 (documents created later see it). "Fine" cannot be
  // transparent (ConvertError).
  AnimatedGifAssembly(GifQuality quality, int frame_width, int frame_height, bool transparent = false);
  ~AnimatedGifAssembly();
  AnimatedGifAssembly(const AnimatedGifAssembly&) = delete;
  AnimatedGifAssembly& operator=(const AnimatedGifAssembly&) = delete;

  GifQuality quality() const { return quality_; }

  // The colour reduction that adding `picture` makes, done ahead of AddPicture, for instance
  // on another thread (it only reads the document's settings). Adding the result gives the
  // very frame that adding `picture` itself gives.
  imaging::Bitmap PrepareFrame(imaging::Bitmap picture) const;

  // One finished picture of the run (or one that PrepareFrame returned). "Best" stacks it on the strip; the
  // other qualities add it to the document at once, reading the delay and cycle choices now.
  void AddPicture(const imaging::Bitmap& picture, GifFrameChoices& choices);
  // The same, taking over a palette picture (PrepareFrame's result) without copying it.
  void AddPicture(imaging::Bitmap&& picture, GifFrameChoices& choices);

  // Like AddPicture, but with "General" and "Good" on a machine of several cores a 24-bit
  // picture is colour-reduced on another core while the caller goes on (capturing the next
  // picture, say). The frame joins the document at the next call or at Finish, in order and
  // with the delay and loop choices read now, so the file is the same.
  // A transparent assembly needs `alpha`: one byte per pixel of `picture`, row by row.
  void AddPictureOverlapped(imaging::Bitmap picture, GifFrameChoices& choices,
                            std::vector<std::uint8_t> alpha = {});

  // Frames in the document (for "Best", the pictures on the strip).
  int picture_count() const;

  // The end of the run: for "Best" the strip's frames join the document (`between_frames`
  // runs after each one); then OptimizeFrames with every step and, except for "Best",
  // ShareColorMap. When the document holds a frame it is saved as `file_name` (never leaving
  // a partial file) and true is returned. Errors of the encoder pass to the caller.
  bool Finish(const std::string& file_name, GifFrameChoices& choices,
              const std::function<void()>& between_frames = {});

 private:
  void AddFrame(const imaging::Bitmap& frame, GifFrameChoices& choices);
  void AddFinePicture(const imaging::Bitmap& picture, GifFrameChoices& choices);
  void AddFrame(imaging::Bitmap&& frame, GifFrameChoices& choices);
  // The loop extension on the first frame when looping, and the delay's control extension.
  void AddFrameExtensions(int index, GifFrameChoices& choices);
  void AddFrameExtensions(int index, bool loop, std::uint16_t delay_hundredths);
  // Makes the global table's transparent entry the screen's background colour.
  void UseTransparentBackground();
  // The oldest picture of AddPictureOverlapped joins the document.
  void JoinOldestPending();
  // The document's import reduction of a 24-bit picture, done ahead (any thread).
  imaging::Bitmap ReduceAsFrame(imaging::Bitmap picture) const;
  // The same for a picture with alpha: the clear pixels first take an opaque colour so that
  // they claim no palette entry.
  imaging::Bitmap ReduceClearedFrame(imaging::Bitmap picture, const std::vector<std::uint8_t>& alpha) const;
  // Adds a reduced frame of a transparent assembly with its extensions: its clear pixels
  // take their own palette entry, and the frame before is disposed to the background when
  // it shows a pixel that this one clears.
  void AddTransparentFrame(imaging::Bitmap&& reduced, const std::vector<std::uint8_t>& alpha, bool loop,
                           std::uint16_t delay_hundredths);

  GifQuality quality_;
  int frame_width_;
  int frame_height_;
  std::unique_ptr<gif::TGIFImage> document_;
  std::unique_ptr<gif::FineGifEncoder> fine_;
  std::vector<std::uint8_t> strip_;  // "Best": 24-bit rows of every picture, top to bottom
  int strip_pictures_ = 0;
  bool transparent_ = false;
  std::vector<std::uint8_t> alpha_strip_;      // "Best", transparent: the pictures' alpha
  std::vector<std::uint8_t> previous_opaque_;  // transparent: 1 where the last frame is opaque
  struct PendingFrame {
    std::future<imaging::Bitmap> reduced;
    std::vector<std::uint8_t> alpha;  // transparent assemblies only
    bool loop = false;
    std::uint16_t delay_hundredths = 0;
  };
  std::deque<PendingFrame> pending_;  // after document_: the reductions end before it goes
};

}  // namespace gleam::convert
