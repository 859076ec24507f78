// DefineScalingGrid: the centre rectangle of a sprite's 9-slice scaling.
#include "player/feature_tags.h"

namespace gleam::player {

void DefineScalingGrid(TagContext& context, SwfReader& reader) {
  Character* character = context.movie.FindMutable(reader.U16());
  auto* sprite = character ? std::get_if<SpriteCharacter>(character) : nullptr;
  if (!sprite) return;  // grids of buttons and of unknown ids change nothing here
  const TwipsRect grid = reader.Rect();
  // An empty or inverted centre cannot split anything.
  if (grid.xmax <= grid.xmin || grid.ymax <= grid.ymin) return;
  sprite->scaling_grid = grid;
}

}  // namespace gleam::player
