#pragma once

#include "player/bitmap_drawing.h"

namespace gleam::player {

// The renderer's side of BitmapData: decoding with the renderer's image decoders, drawing
// display objects and bitmaps into bitmaps with QtGui's raster painter, and the renderer's
// filters. Keeps no state, so one instance serves every movie.
class RasterBitmapDrawer final : public BitmapDrawer {
 public:
  std::shared_ptr<BitmapData> Decode(const BitmapCharacter& bitmap) override;
  void DrawObject(BitmapData& target, Stage& stage, DisplayObject& object,
                  const BitmapDrawOptions& options) override;
  void DrawBitmap(BitmapData& target, const BitmapData& source, const BitmapDrawOptions& options) override;
  void ApplyFilter(BitmapData& target, const BitmapData& source, PixelRect source_rect, int dest_x,
                   int dest_y, const Filter& filter) override;

  static RasterBitmapDrawer& Shared();
};

}  // namespace gleam::player
