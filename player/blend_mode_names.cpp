/*
 * Maps BlendMode values to script names and back by their offset from kNormal in kBlendModeNames.
 */
#include "player/blend_mode_names.h"

#include <iterator>

namespace gleam::player {

std::string_view BlendModeName(BlendMode mode) {
  const auto index = static_cast<std::size_t>(mode) - static_cast<std::size_t>(BlendMode::kNormal);
  // Any mode outside the table, including ones before kNormal through unsigned wrap-around, is
  // named "normal".
  return index < std::size(kBlendModeNames) ? kBlendModeNames[index] : kBlendModeNames[0];
}

std::optional<BlendMode> BlendModeNamed(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kBlendModeNames); ++i)
    if (kBlendModeNames[i] == name)
      return static_cast<BlendMode>(static_cast<std::size_t>(BlendMode::kNormal) + i);
  return std::nullopt;
}

}  // namespace gleam::player
