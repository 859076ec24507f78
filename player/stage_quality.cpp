/*
 * Converts between stage qualities and their lower-case names through one table indexed by the
 * enumeration's value, so the table's order must follow the enumerators'; parsing ignores letter
 * case.
 */
#include "player/stage_quality.h"

#include <array>
#include <cctype>

namespace gleam::player {
namespace {

// Index i names the quality whose enumerator value is i.
constexpr std::array<std::string_view, 8> kNames = {"low", "medium",    "high",  "best",
                                                    "8x8", "8x8linear", "16x16", "16x16linear"};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Casting to unsigned char first keeps std::tolower defined for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string_view StageQualityName(StageQuality quality) {
  return kNames[static_cast<std::size_t>(quality)];
}

std::optional<StageQuality> ParseStageQuality(std::string_view name) {
  // Linear search; the matching index converts straight back to the enumerator, e.g. "HIGH"
  // matches index 2 and yields kHigh.
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (EqualIgnoringCase(name, kNames[i])) return static_cast<StageQuality>(i);
  }
  return std::nullopt;
}

std::string_view StageQualityNames() {
  return "low|medium|high|best|8x8|8x8linear|16x16|16x16linear";
}

}  // namespace gleam::player
