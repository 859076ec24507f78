#pragma once

// Whole-buffer passes over a frame's colour indices. They use 64-byte table lookups where
// the processor has them (AVX-512 VBMI); the results are the same either way.

#include <array>
#include <cstddef>
#include <cstdint>

namespace gleam::gif {

using IndexTranslation = std::array<std::uint8_t, 256>;

// One row of the comparison of a frame with the frame before it: mask[k] becomes 0xFF where
// translation[own[k]] == earlier[k] (the pixel shows the colour it showed before), else 0.
// Returns true when any pixel repeats.
bool MarkRepeats(const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
                 const IndexTranslation& translation, std::uint8_t* mask);

// indices[k] = translation[indices[k]] for every k.
void TranslateIndices(std::uint8_t* indices, std::size_t size, const IndexTranslation& translation);

// indices[k] = value wherever mask[k] is 0xFF (mask bytes are 0 or 0xFF).
void ReplaceMasked(std::uint8_t* indices, const std::uint8_t* mask, std::size_t size, std::uint8_t value);

// The largest index in the buffer; 0 when it is empty.
std::uint8_t HighestIndex(const std::uint8_t* indices, std::size_t size);

}  // namespace gleam::gif
