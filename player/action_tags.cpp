#include "player/feature_tags.h"

namespace gleam::player {

void DoAction(TagContext& context, SwfReader& reader) {
  std::vector<FrameAction> actions = ParseFrameActions(reader);
  auto& pending = context.pending.actions;
  for (FrameAction& action : actions) {
    if (pending.size() >= kMaxFrameActions) break;
    pending.push_back(std::move(action));
  }
}

}  // namespace gleam::player
