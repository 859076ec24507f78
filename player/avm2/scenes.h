#pragma once

#include <string>
#include <vector>

#include "player/avm2/display.h"

namespace gleam::avm2 {

// A clip's timeline as scripts see it: scenes, and labels with their frames.
struct SceneSpan {
  std::u16string name;
  int start = 0;  // 0-based frame of the whole timeline
  int frames = 1;
};
struct FrameLabelAt {
  std::u16string name;
  int frame = 0;  // 0-based frame of the whole timeline
};

// The clip's scenes in order; a timeline without scenes is one scene without a name.
std::vector<SceneSpan> ScenesOf(VM& vm, const DisplayNode* clip);
// The scene holding 0-based `frame`.
SceneSpan SceneAt(VM& vm, const DisplayNode* clip, int frame);
// The clip's labels in frame order.
std::vector<FrameLabelAt> LabelsOf(VM& vm, const DisplayNode* clip);

// Scene, FrameLabel, and MovieClip's scenes, currentScene, currentLabels, nextScene and
// prevScene.
void InstallSceneClasses(VM& vm, ClassObject* movie_clip);

}  // namespace gleam::avm2
