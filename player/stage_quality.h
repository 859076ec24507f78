#pragma once

#include <array>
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
// Header only, so that the conversion run and the command line can name a quality without
// linking the player.
enum class StageQuality { kLow, kMedium, kHigh, kBest, k8x8, k8x8Linear, k16x16, k16x16Linear };

inline constexpr StageQuality kDefaultStageQuality = StageQuality::kHigh;

inline constexpr std::array<std::string_view, 8> kStageQualityNames = {
    "low", "medium", "high", "best", "8x8", "8x8linear", "16x16", "16x16linear"};

// Flash's name of a quality, in lower case.
constexpr std::string_view StageQualityName(StageQuality quality) {
  return kStageQualityNames[static_cast<std::size_t>(quality)];
}

// The quality a name stands for, letter case ignored; nullopt for anything else.
constexpr std::optional<StageQuality> ParseStageQuality(std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < kStageQualityNames.size(); ++i) {
    const std::string_view known = kStageQualityNames[i];
    bool same = known.size() == name.size();
    for (std::size_t k = 0; same && k < known.size(); ++k) same = lower(name[k]) == known[k];
    if (same) return static_cast<StageQuality>(i);
  }
  return std::nullopt;
}

// Every name, in the order of the enumeration, separated by "|" (for usage texts).
inline constexpr std::string_view kStageQualityNameList =
    "low|medium|high|best|8x8|8x8linear|16x16|16x16linear";

}  // namespace gleam::player
