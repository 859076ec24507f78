#pragma once

#include <memory>
#include <optional>

#include "player/bitmap_character.h"
#include "player/bitmap_data.h"
#include "player/display_effects.h"
#include "player/geometry.h"

namespace gleam::player {

class Stage;
struct DisplayObject;

// How BitmapData.draw puts a picture into a bitmap.
struct BitmapDrawOptions {
  Matrix matrix;  // source coordinates (twips for display objects, pixels for bitmaps) to target pixels
  ColorTransform cxform;
  BlendMode blend = BlendMode::kNormal;
  std::optional<PixelRect> clip;  // target pixels; none: the whole target
  bool smoothing = false;
};

// What the script engines ask of the renderer for bitmaps: decoding embedded images,
// drawing into a bitmap and filtering one. The player's core owns the interface so that the
// engines stay free of the renderer; the renderer implements it.
class BitmapDrawer {
 public:
  virtual ~BitmapDrawer() = default;
  // The pixels of a bitmap character (a JPEG with its alpha plane, PNG, GIF or lossless
  // data), or null when they cannot be decoded.
  virtual std::shared_ptr<BitmapData> Decode(const BitmapCharacter& bitmap) = 0;
  // Draws `object` of `stage` with its children into `target`, leaving out the object's own
  // matrix and colour transform as Flash does.
  virtual void DrawObject(BitmapData& target, Stage& stage, DisplayObject& object,
                          const BitmapDrawOptions& options) = 0;
  // Draws `source` into `target` (`target` may be `source`).
  virtual void DrawBitmap(BitmapData& target, const BitmapData& source, const BitmapDrawOptions& options) = 0;
  // Filters `source_rect` of `source` into `target` at (dest_x, dest_y).
  virtual void ApplyFilter(BitmapData& target, const BitmapData& source, PixelRect source_rect, int dest_x,
                           int dest_y, const Filter& filter) = 0;
};

// The pixels of a lossless bitmap character without decoding; null for encoded images.
std::shared_ptr<BitmapData> LosslessPixels(const BitmapCharacter& bitmap);

}  // namespace gleam::player
