// Frame actions: stop, play and the go-to actions move the timeline they belong to. The
// frame a go-to lands on does not run its own actions, so actions cannot loop.
#include <algorithm>

#include "player/stage.h"

namespace gleam::player {
namespace {

int FindLabel(const Timeline& timeline, const std::string& label) {
  for (std::size_t f = 0; f < timeline.frames.size(); ++f) {
    const auto& labels = timeline.frames[f].labels;
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) return static_cast<int>(f);
  }
  return -1;
}

}  // namespace

void Stage::RunActions(SpriteInstance& instance, int nesting) {
  const int count = static_cast<int>(instance.timeline->frames.size());
  const auto& actions = instance.timeline->frames[static_cast<std::size_t>(instance.current_frame)].actions;
  if (actions.empty()) return;
  // Copied: a go-to may leave the frame whose action list is being run.
  const std::vector<FrameAction> list = actions;
  for (const FrameAction& action : list) {
    int target = -1;
    switch (action.kind) {
      case FrameAction::Kind::kStop: instance.playing = false; break;
      case FrameAction::Kind::kPlay: instance.playing = true; break;
      case FrameAction::Kind::kGotoFrame: target = std::clamp(action.frame, 0, count - 1); break;
      case FrameAction::Kind::kGotoLabel: target = FindLabel(*instance.timeline, action.label); break;
      case FrameAction::Kind::kNextFrame: target = std::min(instance.current_frame + 1, count - 1); break;
      case FrameAction::Kind::kPreviousFrame: target = std::max(instance.current_frame - 1, 0); break;
    }
    if (target < 0) continue;
    Seek(instance, target, nesting);
    instance.playing = action.play;
  }
}

}  // namespace gleam::player
