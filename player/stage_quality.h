#pragma once

#include <optional>
#include <string_view>

namespace gleam::player {

// The stage quality the movie is drawn at, with Flash's names for it ("low", "medium",
// "high", "best", "8x8", "8x8linear", "16x16", "16x16linear"):
//   low          no anti-aliasing: a pixel is covered when its centre lies inside the shape;
//                bitmaps never smoothed
//   medium       anti-aliased edges, bitmaps never smoothed
//   high         anti-aliased edges, bitmaps smoothed when their fill asks for it (default)
//   best         anti-aliased edges, bitmaps always smoothed
//   8x8, 16x16   finer anti-aliasing grids; the linear ones blend edges in linear light
enum class StageQuality { kLow, kMedium, kHigh, kBest, k8x8, k8x8Linear, k16x16, k16x16Linear };

inline constexpr StageQuality kDefaultStageQuality = StageQuality::kHigh;

// Flash's name of a quality, in lower case.
std::string_view StageQualityName(StageQuality quality);
// The quality a name stands for, letter case ignored; nullopt for anything else.
std::optional<StageQuality> ParseStageQuality(std::string_view name);
// Every name, in the order of the enumeration, separated by "|" (for usage texts).
std::string_view StageQualityNames();

}  // namespace gleam::player
