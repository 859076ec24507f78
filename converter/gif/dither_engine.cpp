/*
 * Holds the base dither engine, which maps each pixel straight to its palette entry and only
 * tracks the serpentine column, and the factory that picks the engine class for a diffusion mode.
 */
#include "converter/gif/dither_engine.h"

#include "converter/gif/floyd_steinberg_ditherer.h"
#include "converter/gif/kernel_ditherers.h"

namespace gleam::gif {

int TDitherEngine::Process(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  imaging::Rgb chosen;
  // The chosen colour is thrown away, because the base engine carries no error.
  const int index = lookup_.Lookup(red, green, blue, chosen);
  column_ += direction_;
  return index;
}

void TDitherEngine::NextLine() {
  direction_ = -direction_;
  // The column restarts at the end the new direction starts from: 0 when going right, width - 1
  // when going left.
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

std::unique_ptr<TDitherEngine> MakeDitherEngine(TDiffusionMode mode, int width, TColorLookup& lookup) {
  switch (mode) {
    case dfNone: return std::make_unique<TDitherEngine>(width, lookup);
    case dfFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case dfStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case dfSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case dfJarvisJudiceNinke: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case dfStevensonArce: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case dfBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
  }
  // Reached only for a mode value outside the enumeration, since every listed case returns.
  return nullptr;
}

}  // namespace gleam::gif
