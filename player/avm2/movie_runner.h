#pragma once

#include <functional>
#include <string>

#include "player/avm2/vm.h"
#include "player/movie.h"

namespace gleam::avm2 {

class DisplayNode;

// Plays an ActionScript 3 movie's scripts over its root timeline: the DoABC code of each
// frame as the playhead first reaches it, the document class constructed on the root, frame
// scripts, enterFrame and exitFrame events, and timers on movie time.
class MovieRunner {
 public:
  MovieRunner(const player::Movie& movie, VM& vm);

  // Loads frame 1's code, constructs the root and runs frame 1's script.
  void Start();
  // Plays one more frame.
  void NextFrame();
  int current_frame() const;

 private:
  void LoadFrameCode(int frame);  // 1-based
  void EnterFrame();
  void FrameScripts();

  const player::Movie& movie_;
  VM& vm_;
  DisplayNode* root_ = nullptr;
  std::vector<bool> code_loaded_;
  double frame_ms_ = 1000.0 / 24;
};

}  // namespace gleam::avm2
