#pragma once

#include <array>
#include <cstdint>

#include "imaging/bitmap.h"

namespace gleam::effects {

using LevelTable = std::array<std::uint8_t, 256>;

// The 256-entry level table of one channel for an amount in -255..255: a fixed-point
// line from (0, y1) to (255, y2), y1 = max(amount, 0), y2 = 255 + min(amount, 0).
// Amount 0 gives the identity, -255 all zeros.
LevelTable MakeLevelTable(int amount);

// Maps every pixel's red, green and blue through the tables of the three amounts.
void ApplyChannelLevels(imaging::Bitmap& frame, int red_amount, int green_amount, int blue_amount);

// "Red", "Green", "Blue": keep one channel, set the other two to 0.
void KeepRed(imaging::Bitmap& frame);
void KeepGreen(imaging::Bitmap& frame);
void KeepBlue(imaging::Bitmap& frame);

}  // namespace gleam::effects
