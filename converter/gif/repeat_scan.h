#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gleam::gif {

// One row of the comparison of a frame with the frame before it: mask[k] becomes 0xFF where
// translation[own[k]] == earlier[k] (the pixel shows the colour it showed before), else 0.
// Returns true when any pixel repeats. Uses 64-byte table lookups where the processor has
// them; the result is the same either way.
bool MarkRepeats(const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
                 const std::array<std::uint8_t, 256>& translation, std::uint8_t* mask);

}  // namespace gleam::gif
