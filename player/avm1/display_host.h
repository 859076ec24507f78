#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/avm1/value.h"

namespace gleam::player {
class BitmapData;
}

namespace gleam::avm1 {

class Object;

// What the interpreter asks of the display world. The timeline side implements it over its
// display list; clips appear to scripts as Objects whose IsDisplayObject() is true. Every
// clip argument is such an object; a call on a clip that has left the stage does nothing.
class DisplayHost {
 public:
  virtual ~DisplayHost() = default;

  // _levelN's script object, or null when the level is empty.
  virtual Object* Level(int level) = 0;
  // _root as `clip` sees it: the root of its level, or the nearest clip above it whose
  // _lockroot is set; _level0 for anything that is no clip.
  virtual Object* Root(Object* clip) {
    (void)clip;
    return Level(0);
  }
  // True for a clip's script object once its display object has left the stage.
  virtual bool IsRemoved(Object* clip) {
    (void)clip;
    return false;
  }
  // The parent of a clip (null for a level), and a named child ("" = none).
  virtual Object* Parent(Object* clip) = 0;
  virtual Object* Child(Object* clip, std::u16string_view name) = 0;
  // The clip's path in dot syntax ("_level0.a.b"), and in slash syntax ("/a/b").
  virtual std::u16string TargetPath(Object* clip) = 0;
  virtual std::u16string SlashPath(Object* clip) = 0;

  // Timeline control. Frames are 0-based.
  virtual void Play(Object* clip) = 0;
  virtual void Stop(Object* clip) = 0;
  virtual void GotoFrame(Object* clip, int frame, bool play) = 0;
  // Returns false when the label does not exist (the timeline does not move).
  virtual bool GotoLabel(Object* clip, std::u16string_view label, bool play) = 0;
  virtual void NextFrame(Object* clip) = 0;
  virtual void PreviousFrame(Object* clip) = 0;
  virtual int CurrentFrame(Object* clip) = 0;  // 0-based
  virtual int TotalFrames(Object* clip) = 0;
  virtual int FramesLoaded(Object* clip) = 0;
  // The 0-based frame of a label, or -1.
  virtual int FrameOfLabel(Object* clip, std::u16string_view label) = 0;
  // Runs the actions of a frame of the clip without going there (ActionCall).
  virtual void CallFrame(Object* clip, int frame) = 0;

  // Properties by index (_x = 0 ... _ymouse = 21, as GetProperty numbers them).
  virtual Value GetProperty(Object* clip, int index) = 0;
  virtual void SetProperty(Object* clip, int index, const Value& value) = 0;

  virtual void CloneSprite(Object* source, std::u16string_view name, int depth) = 0;
  virtual void RemoveSprite(Object* clip) = 0;
  // bounds: left, top, right, bottom in the parent's pixels, when constrained.
  struct DragBounds {
    double left, top, right, bottom;
  };
  virtual void StartDrag(Object* clip, bool lock_center, const std::optional<DragBounds>& bounds) = 0;
  virtual void StopDrag() = 0;

  // GetURL and GetURL2: `target` is a window name, "_levelN" or a clip path.
  // method: 0 none, 1 GET, 2 POST. Loading a movie into a clip or level, and loading
  // variables, are requests the host queues.
  enum class UrlKind { kOpen, kLoadMovie, kLoadVariables };
  virtual void RequestUrl(UrlKind kind, std::u16string_view url, std::u16string_view target, int method,
                          Object* clip) = 0;

  // Calls `function(args...)` when the frame's scripts have run, as a file that a script
  // asked for arrives (XML.load, LoadVars.load). False when the host has no frames: the
  // caller then waits for the next frame's timers.
  virtual bool CallAtFrameEnd(const Value& function, std::vector<Value> args) {
    (void)function, (void)args;
    return false;
  }

  virtual void ToggleQuality() = 0;
  virtual void StopSounds() = 0;

  // BitmapData.loadBitmap: a copy of the bitmap exported under `linkage`, or null.
  virtual std::shared_ptr<player::BitmapData> LoadBitmap(std::u16string_view linkage) {
    (void)linkage;
    return nullptr;
  }

  // Marks the script objects of live display objects (collection roots).
  virtual void TraceRoots(Tracer& tracer) = 0;
};

// What the engine asks of the program around it.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // One line of trace output, without its newline.
  virtual void Trace(std::string_view line) = 0;
  // Script errors and warnings (the messages of the message table).
  virtual void Warn(std::string_view message) = 0;
  // Movie time: frames played times the frame duration.
  virtual double MovieTimeMs() = 0;
  // The wall clock when the movie started, in milliseconds since 1970 (UTC).
  virtual double WallClockStartMs() = 0;
  // Local time minus UTC at the given instant (the zone of TZ).
  virtual double LocalOffsetMs(double utc_ms) = 0;
  // The bytes of a file beside the movie, or nothing.
  virtual std::optional<std::string> ReadFileBesideMovie(std::string_view relative_path) = 0;
  // fscommand(command, args): recorded, otherwise ignored.
  virtual void FsCommand(std::string_view command, std::string_view args) = 0;
};

}  // namespace gleam::avm1
