/*
 * Turns a picture into an 8-bit indexed bitmap: ReduceToPalette converts it to 24-bit BGR if
 * needed, builds the method's palette and picks a colour lookup. It then maps pixels either
 * through a direct scan, for the common diffusion and lookup pairs, or row by row through the
 * dither engine. Each failing step returns an empty bitmap before the empty-source check, so an
 * invalid argument takes precedence over an empty picture.
 */
#include "converter/gif/reduce_to_palette.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "converter/gif/color_lookup.h"
#include "converter/gif/direct_scans.h"
#include "converter/gif/dither_engine.h"
#include "converter/gif/fixed_palettes.h"
#include "converter/gif/gif_exception.h"
#include "converter/gif/octree_quantizer.h"

namespace gleam::gif {
namespace {

constexpr int kMaxPaletteEntries = 256;
constexpr int kStockHalf = 10;

// Ten stock colours, 236 octree colours of the picture, the last ten stock colours.
imaging::Palette OctreeSystemPalette(const imaging::Bitmap& bgr24) {
  const imaging::Palette stock = System20Palette();
  // OctreePalette pads its table to exactly 236 entries, so the second stock half always starts at
  // entry 246.
  const imaging::Palette octree = OctreePalette(bgr24, kMaxPaletteEntries - 2 * kStockHalf);
  imaging::Palette palette(stock.begin(), stock.begin() + kStockHalf);
  palette.insert(palette.end(), octree.begin(), octree.end());
  palette.insert(palette.end(), stock.begin() + kStockHalf, stock.end());
  return palette;
}

std::optional<imaging::Palette> BuildPalette(TPaletteMethod method, const imaging::Bitmap& bgr24, int bits,
                                             const imaging::Palette* custom_palette) {
  switch (method) {
    case palSystem20: return System20Palette();
    case palHalftone: return HalftonePalette();
    case palSystemGray: return SystemGrayPalette();
    case palBlackWhite: return BlackWhitePalette();
    case palGrayRamp: return GrayRampPalette();
    case palWebCube: return WebCubePalette();
    case palOctree:
      // Bits 4, for example, give a 16-entry octree table.
      if (bits < 1 || bits > 8) return std::nullopt;
      return OctreePalette(bgr24, 1 << bits);
    case palOctreeSystem: return OctreeSystemPalette(bgr24);
    case palCustom: {
      // A missing custom palette yields an empty table rather than nullopt, so it reaches the
      // lookup's colour count check. A longer palette keeps its first 256 entries.
      if (custom_palette == nullptr) return imaging::Palette{};
      const std::size_t size = std::min<std::size_t>(custom_palette->size(), kMaxPaletteEntries);
      return imaging::Palette(custom_palette->begin(),
                              custom_palette->begin() + static_cast<std::ptrdiff_t>(size));
    }
    case palNone: break;
  }
  // palNone and values outside the enumeration end up here.
  return std::nullopt;
}

std::unique_ptr<TColorLookup> MakeLookup(TPaletteMethod method, const imaging::Palette& palette) {
  switch (method) {
    case palBlackWhite: return std::make_unique<TMonochromeLookup>();
    case palGrayRamp: return std::make_unique<TGrayScaleLookup>();
    case palWebCube: return std::make_unique<TNetscapeColorLookup>();
    // The cube, grey-ramp and black-and-white lookups are built without the palette; every other
    // method searches the table it built.
    default: return std::make_unique<TFastColorLookup>(palette);
  }
}

// Feeds each row in the engine's order; the engine's column says where the index goes.
template <typename Engine>
void MapRows(const imaging::Bitmap& bgr24, Engine& engine, imaging::Bitmap& result) {
  const int width = bgr24.width();
  for (int y = 0; y < bgr24.height(); ++y) {
    const std::uint8_t* source_row = bgr24.row(y);
    std::uint8_t* result_row = result.row(y);
    // Column gives the next column in the engine's order and leaves 0..width-1 once the row is
    // done; NextLine then starts the following row.
    for (int x = engine.Column(); x >= 0 && x < width; x = engine.Column()) {
      const std::uint8_t* pixel = source_row + 3 * static_cast<std::ptrdiff_t>(x);
      result_row[x] = static_cast<std::uint8_t>(engine.Process(pixel[2], pixel[1], pixel[0]));
    }
    engine.NextLine();
  }
}

// The direct scans for the pairs the conversion run uses; false for the others.
bool ScanDirectly(const imaging::Bitmap& bgr24, TDiffusionMode diffusion, TColorLookup& lookup,
                  imaging::Bitmap& result) {
  if (diffusion != dfNone && diffusion != dfFloydSteinberg) return false;
  // The generic lambda hands each scan the lookup as its concrete type, found by the dynamic_casts
  // below.
  const auto scan = [&](auto& concrete) {
    if (diffusion == dfNone) {
      ScanNearest(bgr24, concrete, result);
    } else {
      ScanFloydSteinberg(bgr24, concrete, result);
    }
    return true;
  };
  if (auto* cube = dynamic_cast<TNetscapeColorLookup*>(&lookup)) return scan(*cube);
  if (auto* nearest = dynamic_cast<TFastColorLookup*>(&lookup)) return scan(*nearest);
  return false;
}

}  // namespace

imaging::Bitmap ReduceToPalette(const imaging::Bitmap& source, TPaletteMethod method,
                                TDiffusionMode diffusion, int bits, const imaging::Palette* custom_palette) {
  if (method == palNone) return imaging::ToBgr24(source);

  std::optional<imaging::Bitmap> converted;
  // A source already in BGR24 is read in place rather than copied.
  if (source.format() != imaging::PixelFormat::Bgr24) converted = imaging::ToBgr24(source);
  const imaging::Bitmap& bgr24 = converted ? *converted : source;

  const std::optional<imaging::Palette> palette = BuildPalette(method, bgr24, bits, custom_palette);
  if (!palette) return {};
  const std::unique_ptr<TColorLookup> lookup = MakeLookup(method, *palette);
  if (lookup->ColorCount() == 0) return {};
  const std::unique_ptr<TDitherEngine> engine = MakeDitherEngine(diffusion, bgr24.width(), *lookup);
  if (!engine) return {};
  // This check is reached only after the palette, lookup and engine are valid, so an invalid
  // method with an empty source still gives an empty bitmap.
  if (bgr24.empty()) throw GIFException("Invalid image dimensions");

  imaging::Bitmap result(bgr24.width(), bgr24.height(), imaging::PixelFormat::Indexed8);
  result.palette() = *palette;
  // Other diffusion modes, and lookups of other types, fall back to MapRows.
  if (!ScanDirectly(bgr24, diffusion, *lookup, result)) MapRows(bgr24, *engine, result);
  return result;
}

}  // namespace gleam::gif
