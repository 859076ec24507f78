#pragma once

#include <optional>
#include <string_view>

#include "player/display_effects.h"

namespace gleam::player {

// The names scripts give blend modes ("normal", "multiply", ..., "hardlight"), in the order
// of BlendMode from kNormal.
std::string_view BlendModeName(BlendMode mode);
// The mode a name gives, or none for names Flash does not know.
std::optional<BlendMode> BlendModeNamed(std::string_view name);
// Every mode with its name, kNormal first.
inline constexpr std::string_view kBlendModeNames[] = {
    "normal", "layer",    "multiply", "screen", "lighten", "darken",  "difference",
    "add",    "subtract", "invert",   "alpha",  "erase",   "overlay", "hardlight"};

}  // namespace gleam::player
