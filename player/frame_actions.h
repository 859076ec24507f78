#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gleam::player {

class SwfReader;

// A timeline control action of a DoAction tag; the rest of the action language is skipped.
struct FrameAction {
  enum class Kind { kStop, kPlay, kGotoFrame, kGotoLabel, kNextFrame, kPreviousFrame };
  Kind kind = Kind::kStop;
  int frame = 0;      // kGotoFrame: 0-based
  std::string label;  // kGotoLabel
  bool play = false;  // kGotoFrame / kGotoLabel: play from there (gotoAndPlay) instead of stopping
};

inline constexpr std::size_t kMaxFrameActions = 1024;

// Reads the action records of a DoAction body and keeps the timeline actions: stop, play,
// go to frame (constant number or label, also through a pushed constant), next and previous
// frame. Other actions and everything after an unreadable record are skipped.
std::vector<FrameAction> ParseFrameActions(SwfReader& reader);

}  // namespace gleam::player
