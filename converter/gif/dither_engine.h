#pragma once

#include <cstdint>
#include <memory>

#include "converter/gif/color_lookup.h"
#include "converter/gif/palette_types.h"

namespace gleam::gif {

// Sits between each pixel and the colour lookup. The base engine is `dfNone`: the
// nearest colour, nothing carried. Every engine scans in serpentine order: row 0 left to
// right, row 1 right to left, and so on; NextLine flips the direction.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // Maps one pixel to a palette index and advances the column by the direction.
  virtual int Process(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  virtual void NextLine();

  int Column() const { return column_; }
  int Direction() const { return direction_; }
  int Width() const { return width_; }

 protected:
  TColorLookup& lookup_;
  int width_;
  int direction_ = 1;
  int column_ = 0;
};

// The engine of a diffusion mode, or null for a value outside the enumeration.
std::unique_ptr<TDitherEngine> MakeDitherEngine(TDiffusionMode mode, int width, TColorLookup& lookup);

}  // namespace gleam::gif
