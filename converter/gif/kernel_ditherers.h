#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "converter/gif/dither_engine.h"

namespace gleam::gif {

// One weight of an error-diffusion kernel: `rows_ahead` rows below the pixel (0 = the
// pixel's own row), `step` cells along the scan direction.
struct DiffusionTap {
  int rows_ahead;
  int step;
  int weight;
};

// An error-diffusion engine over a fixed kernel: one error row per kernel row and channel,
// each W + 2 * margin cells wide; the cursor sits at column + margin. The pixel takes the
// error of its cell rounded by (cell + D / 2) / D; the error against the chosen colour is
// spread by the kernel's weights in the scan direction.
class TKernelDitherer : public TDitherEngine {
 public:
  TKernelDitherer(int width, TColorLookup& lookup, std::span<const DiffusionTap> kernel, int divisor);
  int Process(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void NextLine() override;

 private:
  std::vector<DiffusionTap> kernel_;
  int divisor_;
  int margin_;
  int cursor_;
  // rows_[k][c]: the error row k rows ahead of the current row, for channel c.
  std::vector<std::array<std::vector<std::int32_t>, 3>> rows_;
};

// Three-row kernels five cells wide.
class T5by3Ditherer : public TKernelDitherer {
 public:
  using TKernelDitherer::TKernelDitherer;
};

class TStuckiDitherer final : public T5by3Ditherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup);
};

class TSierraDitherer final : public T5by3Ditherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup);
};

class TJaJuNiDitherer final : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);
};

class TSteveArcheDitherer final : public TKernelDitherer {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
};

class TBurkesDitherer final : public TKernelDitherer {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup);
};

}  // namespace gleam::gif
