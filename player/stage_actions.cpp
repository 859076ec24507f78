// Frame actions without a script engine: stop, play and the go-to actions move the timeline
// they belong to; the rest of the action language is skipped.
#include <algorithm>

#include "player/frame_actions.h"
#include "player/stage.h"
#include "player/swf_reader.h"

namespace gleam::player {

void Stage::RunTimelineControls(DisplayObject& clip, const ActionBlock& block) {
  if (!clip.sprite) return;
  SwfReader reader(block.bytes().data(), block.bytes().size());
  for (const FrameAction& action : ParseFrameActions(reader)) {
    if (clip.removed || !clip.sprite) return;
    const SpriteInstance& instance = *clip.sprite;
    const int count = static_cast<int>(instance.timeline->frames.size());
    int target = -1;
    switch (action.kind) {
      case FrameAction::Kind::kStop: SetPlaying(clip, false); break;
      case FrameAction::Kind::kPlay: SetPlaying(clip, true); break;
      case FrameAction::Kind::kGotoFrame: target = std::clamp(action.frame, 0, count - 1); break;
      case FrameAction::Kind::kGotoLabel: target = FindLabel(clip, action.label); break;
      case FrameAction::Kind::kNextFrame: target = std::min(instance.current_frame + 1, count - 1); break;
      case FrameAction::Kind::kPreviousFrame: target = std::max(instance.current_frame - 1, 0); break;
    }
    if (target < 0) continue;
    GotoFrame(clip, target);
    SetPlaying(clip, action.play);
  }
}

}  // namespace gleam::player
