// Frame actions: stop, play and the go-to actions move the timeline they belong to. The
// frame a go-to lands on does not run its own actions, so actions cannot loop.
#include <algorithm>

#include "player/frame_actions.h"
#include "player/stage.h"
#include "player/swf_reader.h"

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
  const auto& blocks = instance.timeline->frames[static_cast<std::size_t>(instance.current_frame)].actions;
  if (blocks.empty()) return;
  // Read before running: a go-to may leave the frame whose actions are being run.
  std::vector<FrameAction> list;
  for (const ActionBlock& block : blocks) {
    SwfReader reader(block.bytes().data(), block.bytes().size());
    for (FrameAction& action : ParseFrameActions(reader)) {
      if (list.size() >= kMaxFrameActions) break;
      list.push_back(std::move(action));
    }
  }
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
