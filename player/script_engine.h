#pragma once

#include <cstdint>

#include "player/action_block.h"

namespace gleam::player {

struct DisplayObject;

// What the timeline asks of a script engine (ActionScript 1/2 or 3). The Stage decides when
// things happen, in the order Flash Player runs them; the engine decides what a script
// does. Every call runs to its end before it returns: the engine reaches back into the display
// list only through its own display interface (gotos, clip creation, properties), which the
// Stage applies at once, queueing the frame scripts and events they cause.
//
// Display objects passed here live until DisplayObjectRemoved has returned; `DisplayObject::id`
// never repeats within a stage, so an engine may keep it to find the object again (a removed
// object's id finds nothing: the script object is then a dead reference).
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;

  // `object` has been placed in its parent's list (by the timeline or by a script) with its
  // name and depth, before its own first frame is built: it gets its script object. Runs no
  // script of the movie. The root comes first, when the stage starts.
  virtual void DisplayObjectCreated(DisplayObject& object) = 0;
  // The construction of a placed clip: onClipEvent(initialize) and onClipEvent(construct), and
  // the constructor of a class registered for its symbol. Timeline-placed clips are
  // constructed from the action queue, before the frame's other queued scripts; clips made by
  // scripts (attachMovie, duplicateMovieClip) at once.
  virtual void ConstructObject(DisplayObject& object) = 0;
  // `object` has left the display list for good (its unload event has been dispatched); its
  // script object becomes a dead reference. Runs no script of the movie.
  virtual void DisplayObjectRemoved(DisplayObject& object) = 0;

  // A DoAction block of the frame `target`'s timeline has entered.
  virtual void RunFrameActions(DisplayObject& target, const ActionBlock& block) = 0;
  // A DoInitAction block for sprite `sprite_id`, run once, before the scripts of the frame
  // that holds it; `root` is the movie's root.
  virtual void RunInitActions(DisplayObject& root, std::uint16_t sprite_id, const ActionBlock& block) = 0;

  // A clip event (one ClipEvent bit): the object's onClipEvent handlers for it and its
  // method for the event (onLoad, onEnterFrame, onUnload, onMouseDown, ...). `key_code` is the
  // key of a key event, else 0.
  virtual void DispatchClipEvent(DisplayObject& object, ClipEvent event, std::uint8_t key_code = 0) = 0;
  // A button changed state (one ButtonCondition bit) or saw a key press (`key_code` > 0): the
  // button's matching action records and its method for the event (onPress, onRelease, ...).
  virtual void DispatchButtonEvent(DisplayObject& button, ButtonCondition transition,
                                   std::uint8_t key_code = 0) = 0;

  // A new frame begins, before any clip's events or timeline: due timers run here. An engine
  // whose EntersFrameAfterPlayheads() is true gets the call after every playhead has moved and
  // the timelines' removals and placements are made, but before any script they queued runs
  // (ActionScript 3 sends enterFrame with the new frame numbers, before the frame's
  // construction).
  virtual void FrameStarting() {}
  virtual bool EntersFrameAfterPlayheads() const { return false; }
  // The frame's timelines are built and the scripts they queued have run: after the start,
  // after each frame played and after a go-to from outside. ActionScript 3 runs its frame
  // scripts and its frame events here.
  virtual void FrameConstructed() {}

  // Called between frames, when no script runs: the engine may free what nothing reaches.
  virtual void CollectGarbage() = 0;
};

}  // namespace gleam::player
