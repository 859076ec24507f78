#pragma once

// The GIF document: an ordered list of 8-bit indexed frames with their colour tables and
// extension blocks, a Logical Screen header with an optional global colour table, and the
// byte-exact GIF87a/GIF89a writer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "converter/gif/gif_color_map.h"
#include "converter/gif/gif_defaults.h"
#include "converter/gif/gif_exception.h"
#include "converter/gif/gif_extensions.h"
#include "converter/gif/palette_types.h"
#include "imaging/bitmap.h"

namespace gleam::gif {

class TGIFImage;

enum TGIFVersion : std::uint8_t { gvUnknown = 0, gv87a = 1, gv89a = 2 };

// The steps of OptimizeFrames, as bits of one byte (a set).
enum TFrameOptimization : std::uint8_t {
  foCrop = 1,          // crop transparent borders; remove frames that become empty
  foMerge = 2,         // pixels equal to the previous frame become transparent
  foCleanup = 4,       // drop unused transparency, redundant disposal, passive extensions, empty frames
  foColorMaps = 8,     // sort colour tables by decreasing use and drop unused entries
  foReduceColors = 16  // no change to the frames
};
using TFrameOptimizations = std::uint8_t;

enum class TProgressStage { psStarting, psRunning, psEnding };

// Receives (sender, severity, message); warnings are reported with severity 1.
using TGIFWarning = std::function<void(const TGIFImage& sender, int severity, const std::string& message)>;
// Receives (sender, stage, percent, message) for "Saving...", "Converting...", "Optimizing...".
using TGIFProgress = std::function<void(const TGIFImage& sender, TProgressStage stage, int percent,
                                        const std::string& message)>;

// One frame: an image descriptor, a width x height buffer of colour-table indices (rows top
// to bottom, no padding), an optional local colour table and the frame's extensions.
class TGIFSubImage {
 public:
  explicit TGIFSubImage(TGIFImage& image);
  ~TGIFSubImage();
  TGIFSubImage(const TGIFSubImage&) = delete;
  TGIFSubImage& operator=(const TGIFSubImage&) = delete;

  TGIFImage& Image() const { return *image_; }

  std::uint16_t Left() const { return left_; }
  std::uint16_t Top() const { return top_; }
  std::uint16_t Width() const { return width_; }
  std::uint16_t Height() const { return height_; }
  void SetLeft(std::uint16_t left) { left_ = left; }
  void SetTop(std::uint16_t top) { top_ = top; }
  // A changed width or height drops FrameBitmap, allocates a zero-filled index buffer of
  // the new size (none when it is 0) and grows the Logical Screen to contain the frame.
  void SetWidth(std::uint16_t width);
  void SetHeight(std::uint16_t height);

  // The image descriptor's packed byte as held (recomputed when the frame is written).
  std::uint8_t PackedFields() const { return packed_; }
  void SetPackedFields(std::uint8_t packed) { packed_ = packed; }
  bool Interlaced() const { return (packed_ & 0x40) != 0; }

  // Width() x Height() bytes, or empty ("absent") when that product is 0.
  std::vector<std::uint8_t>& Indices() { return indices_; }
  const std::vector<std::uint8_t>& Indices() const { return indices_; }
  // True when there are no indices or the width or height is 0.
  bool Empty() const;

  TGIFLocalColorMap& LocalColors() { return local_colors_; }
  const TGIFLocalColorMap& LocalColors() const { return local_colors_; }
  // LocalColors when it has entries; else the global table when that has entries; else LocalColors.
  TGIFColorMap& ActiveColorMap();
  const TGIFColorMap& ActiveColorMap() const;

  TGIFExtensionList& FrameExtensions() { return extensions_; }
  const TGIFExtensionList& FrameExtensions() const { return extensions_; }
  // The first graphic control extension created for this frame, or null. Not owning.
  TGIFGraphicControlExtension* ControlExtension() const { return control_extension_; }
  // Mirrors the transparent colour flag of ControlExtension.
  bool HasTransparency() const { return has_transparency_; }

  // The palette bitmap kept from import; null when there is none.
  const imaging::Bitmap* FrameBitmap() const { return frame_bitmap_ ? &*frame_bitmap_ : nullptr; }
  void SetFrameBitmap(imaging::Bitmap bitmap) { frame_bitmap_ = std::move(bitmap); }
  // Called whenever the frame's pixels are rewritten.
  void DropFrameBitmap() { frame_bitmap_.reset(); }

  // Removes extensions, colour table, indices, bounds and transparency.
  void Clear();

  // Imports a bitmap (colour reduction with the document's settings for 24-bit pictures;
  // 1/4/8-bit bitmaps keep their palette). Defined with the frame import.
  void Assign(const imaging::Bitmap& source);
  // The same; a 1/4/8-bit bitmap is kept as FrameBitmap without a copy.
  void Assign(imaging::Bitmap&& source);

  // gv89a when LocalColors is Sorted or the frame has any extension, else gv87a.
  TGIFVersion Version() const;

  // Writes the extensions, and for a non-empty frame the image descriptor, the local colour
  // table and the image data.
  void SaveToStream(std::ostream& stream);

  // Animation optimizer steps (defined with the optimizer).
  void MergeWithPrevious(TGIFSubImage* previous);
  // A wholly transparent frame is cleared, or with `keep_a_pixel` becomes one transparent pixel.
  void CropTransparentBorder(bool keep_a_pixel = false);

 private:
  friend class TGIFGraphicControlExtension;
  void Resized(bool changed);
  void TakeSize(int width, int height);
  void AssignReduced(imaging::Bitmap bitmap);

  TGIFImage* image_;
  std::uint16_t left_ = 0;
  std::uint16_t top_ = 0;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::uint8_t packed_ = 0;
  std::vector<std::uint8_t> indices_;
  TGIFLocalColorMap local_colors_;
  TGIFExtensionList extensions_;
  TGIFGraphicControlExtension* control_extension_ = nullptr;
  bool has_transparency_ = false;
  std::optional<imaging::Bitmap> frame_bitmap_;
};

// A frame disposed to the background keeps its transparent colour flag even when no pixel
// uses the index: decoders that restore such a frame's area to the screen's background colour
// take the frame's transparent colour for it, so that the area turns clear.
inline bool DisposesThroughTransparency(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExtension();
  return control != nullptr && control->DisposalMethod() == 2;
}

// The frames of a document in display order; owns them.
class TGIFImageList {
 public:
  TGIFImageList() = default;
  TGIFImageList(const TGIFImageList&) = delete;
  TGIFImageList& operator=(const TGIFImageList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  TGIFSubImage& operator[](int index) const { return *items_[index]; }
  int IndexOf(const TGIFSubImage* frame) const;
  // Takes the frame out of the list and frees it.
  void Delete(int index);
  void Clear();

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  friend class TGIFImage;
  int Add(std::unique_ptr<TGIFSubImage> frame);

  std::vector<std::unique_ptr<TGIFSubImage>> items_;
};

// The Logical Screen Descriptor fields and the global colour table.
class TGIFHeader {
 public:
  explicit TGIFHeader(TGIFImage& image) : image_(&image), global_colors_(&image) {}
  TGIFHeader(const TGIFHeader&) = delete;
  TGIFHeader& operator=(const TGIFHeader&) = delete;

  std::uint16_t Width() const { return width_; }
  std::uint16_t Height() const { return height_; }
  // Fail with "Image width/height too small for contained frames" when a frame would stick out.
  void SetWidth(std::uint16_t width);
  void SetHeight(std::uint16_t height);

  std::uint8_t PackedFields() const { return packed_; }
  std::uint8_t BackgroundColorIndex() const { return background_; }
  void SetBackgroundColorIndex(std::uint8_t index) { background_ = index; }
  std::uint8_t AspectRatio() const { return aspect_; }
  void SetAspectRatio(std::uint8_t aspect) { aspect_ = aspect; }

  TGIFGlobalColorMap& GlobalColors() { return global_colors_; }
  const TGIFGlobalColorMap& GlobalColors() const { return global_colors_; }

 private:
  friend class TGIFImage;

  TGIFImage* image_;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::uint8_t packed_ = 0;
  std::uint8_t background_ = 0;
  std::uint8_t aspect_ = 0;
  TGIFGlobalColorMap global_colors_;
};

// The GIF document. Not copyable: frames, tables and extensions point back at it.
class TGIFImage {
 public:
  TGIFImage();
  ~TGIFImage();
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  TGIFImageList& Frames() { return frames_; }
  const TGIFImageList& Frames() const { return frames_; }
  TGIFHeader& Header() { return header_; }
  const TGIFHeader& Header() const { return header_; }
  TGIFGlobalColorMap& GlobalColors() { return header_.GlobalColors(); }
  const TGIFGlobalColorMap& GlobalColors() const { return header_.GlobalColors(); }

  // The Logical Screen size.
  int Width() const { return header_.Width(); }
  int Height() const { return header_.Height(); }
  bool Empty() const { return frames_.Empty(); }

  // Settings copied from the Default* variables at creation.
  TPaletteMethod PaletteMethod = DefaultPaletteMethod;
  std::int32_t PaletteBits = DefaultPaletteBits;
  TDiffusionMode DiffusionMode = DefaultDiffusionMode;
  TGIFEncoding Encoding = DefaultEncoding;

  TGIFWarning WarningHandler;
  TGIFProgress OnProgress;

  // A new frame imported from `source` (see TGIFSubImage::Assign); returns its index.
  // When the import fails the frame is freed and the error propagates.
  int AddFrame(const imaging::Bitmap& source);
  int AddFrame(imaging::Bitmap&& source);
  // Appends a ready frame; a null frame fails with "Object type not supported for operation".
  int AddFrame(std::unique_ptr<TGIFSubImage> frame);

  // Clear, then one frame imported from `source`.
  void Assign(const imaging::Bitmap& source);
  // The document bitmap: a copy of frame 0's palette bitmap when frame 0 covers the
  // Logical Screen, otherwise a screen-sized 8-bit bitmap with frame 0 drawn onto it.
  void AssignTo(imaging::Bitmap& destination);

  // Deletes every frame, empties GlobalColors and sets the Logical Screen to 0 x 0.
  void Clear();

  // Animation optimizer (defined with the optimizer).
  void OptimizeFrames(TFrameOptimizations options, TPaletteMethod method, TDiffusionMode diffusion, int bits);
  void ShareColorMap();

  // Writes the GIF file. No frames: "Unsupported GIF version", nothing written. A failed
  // write of the stream fails with "Failed to write GIF data".
  void SaveToStream(std::ostream& stream);
  // Saves through platform::OutputFile: a regular file is replaced only when the whole file
  // was written, a link is followed, a device or pipe is written in place.
  void SaveToFile(const std::filesystem::path& file_name);

  // The version the frames require (gvUnknown when there are none).
  TGIFVersion Version() const;
  // The largest bits per pixel over GlobalColors and every frame's LocalColors (0 when all
  // are empty).
  int BitsPerPixel() const;

  // Called by frames, tables and extensions.
  void Warning(const std::string& message) const;
  void Progress(TProgressStage stage, int percent, const std::string& message) const;
  // Grows the Logical Screen to contain `frame`, with the size warnings.
  void FrameResized(const TGIFSubImage& frame);
  // Drops the cached document bitmap.
  void Changed() { document_bitmap_.reset(); }

 private:
  TGIFHeader header_;
  TGIFImageList frames_;
  std::optional<imaging::Bitmap> document_bitmap_;
};

}  // namespace gleam::gif
