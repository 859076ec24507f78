#include "player/morph_shape.h"

#include "player/swf_error.h"

namespace gleam::player {

Shape MorphAt(const MorphShapeCharacter&, double) { throw SwfError("Morph shapes are not drawn yet"); }

}  // namespace gleam::player
