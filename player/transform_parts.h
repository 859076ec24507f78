#pragma once

#include "player/stage.h"

namespace gleam::player {

// The object's scales (percent), rotation and skew (degrees) as scripts see them: worked out
// from its matrix, and kept while the matrix stays what they made.
TransformParts& PartsOf(DisplayObject& object);
// Sets the matrix's scales, rotation and skew from `parts` (the translation stays); entries
// stay finite whatever scripts set.
void ComposeParts(DisplayObject& object, TransformParts parts);

}  // namespace gleam::player
