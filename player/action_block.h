#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gleam::player {

// The decompressed movie (everything after the 8-byte file header), shared by the movie and
// by every action block that points into it, so that a script engine may keep a block (a
// function defined in it) as long as it likes.
using MovieBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The action records of one script: a DoAction or DoInitAction body, the actions of one clip
// event, or the actions of one button condition. The range always lies inside `movie`.
struct ActionBlock {
  MovieBytes movie;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint8_t swf_version = 0;  // the version of the movie the block comes from

  std::span<const std::uint8_t> bytes() const {
    if (!movie) return {};
    return std::span<const std::uint8_t>(movie->data() + offset, length);
  }
  bool empty() const { return length == 0; }
};

// Clip events of PlaceObject2/3 clip actions, one bit each, with the bit layout of the 32-bit
// event flags of SWF 6 and later (SWF 5 movies store the first 16 bits only).
enum ClipEvent : std::uint32_t {
  kClipKeyUp = 1u << 31,
  kClipKeyDown = 1u << 30,
  kClipMouseUp = 1u << 29,
  kClipMouseDown = 1u << 28,
  kClipMouseMove = 1u << 27,
  kClipUnload = 1u << 26,
  kClipEnterFrame = 1u << 25,
  kClipLoad = 1u << 24,
  kClipDragOver = 1u << 23,
  kClipRollOut = 1u << 22,
  kClipRollOver = 1u << 21,
  kClipReleaseOutside = 1u << 20,
  kClipRelease = 1u << 19,
  kClipPress = 1u << 18,
  kClipInitialize = 1u << 17,
  kClipData = 1u << 16,
  kClipConstruct = 1u << 10,
  kClipKeyPress = 1u << 9,
  kClipDragOut = 1u << 8,
};

// One onClipEvent handler: the events it answers, the key of a keyPress event, its actions.
struct ClipAction {
  std::uint32_t events = 0;  // ClipEvent bits
  std::uint8_t key_code = 0;
  ActionBlock actions;
};

using ClipActions = std::vector<ClipAction>;

// Button state transitions, as the condition bits of DefineButton2's action records
// (DefineButton's single action list answers kButtonOverDownToOverUp, a release).
enum ButtonCondition : std::uint16_t {
  kButtonIdleToOverUp = 1u << 0,       // roll over
  kButtonOverUpToIdle = 1u << 1,       // roll out
  kButtonOverUpToOverDown = 1u << 2,   // press
  kButtonOverDownToOverUp = 1u << 3,   // release
  kButtonOverDownToOutDown = 1u << 4,  // drag out
  kButtonOutDownToOverDown = 1u << 5,  // drag over
  kButtonOutDownToIdle = 1u << 6,      // release outside
  kButtonIdleToOverDown = 1u << 7,     // drag over (menu)
  kButtonOverDownToIdle = 1u << 8,     // drag out (menu)
};

// One action record of a button: the transitions (and key) it answers, and its actions.
struct ButtonAction {
  std::uint16_t conditions = 0;  // ButtonCondition bits
  std::uint8_t key_code = 0;     // 0: no key; otherwise the key press that runs the actions
  ActionBlock actions;
};

}  // namespace gleam::player
