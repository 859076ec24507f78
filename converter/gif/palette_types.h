#pragma once

#include <cstdint>

namespace gleam::gif {

// How a 24-bit picture is given a palette when it becomes a GIF frame. The values are
// stored in one byte and are part of the document's settings; they are kept unscoped so
// that the names read as they do everywhere else (`palWebCube`, `dfFloydSteinberg`).
enum TPaletteMethod : std::uint8_t {
  palNone = 0,          // no reduction: a 24-bit copy of the source
  palSystem20 = 1,      // the 20-colour default palette
  palHalftone = 2,      // the 256-colour halftone palette
  palSystemGray = 3,    // 4 greys: 0, 128, 192, 255
  palBlackWhite = 4,    // black and white
  palGrayRamp = 5,      // 256 greys
  palWebCube = 6,       // the 216-colour 6x6x6 web cube
  palOctree = 7,        // octree quantizer, 2^bits entries
  palOctreeSystem = 8,  // 20 default-palette colours around 236 octree colours
  palCustom = 9,        // a palette given by the caller
};

// The error-diffusion engine placed between each pixel and the colour lookup.
enum TDiffusionMode : std::uint8_t {
  dfNone = 0,
  dfFloydSteinberg = 1,
  dfStucki = 2,
  dfSierra = 3,
  dfJarvisJudiceNinke = 4,
  dfStevensonArce = 5,
  dfBurkes = 6,
};

}  // namespace gleam::gif
