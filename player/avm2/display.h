#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/avm2/builtins.h"

namespace gleam::player {
struct Timeline;
struct DisplayObject;
class Stage;
struct SceneAndFrameLabels;
}  // namespace gleam::player

namespace gleam::avm2 {

struct Listener {
  String* type = nullptr;
  Value function;
  bool capture = false;
  int priority = 0;
};

// An EventDispatcher and, for display classes, the display object behind it: listeners,
// parent and children, and a clip's playhead over its timeline.
class DisplayNode : public Object {
 public:
  DisplayNode() : Object(ObjectKind::kDisplay) {}
  ~DisplayNode() override;
  std::vector<Listener> listeners;
  bool is_display = false;
  DisplayNode* parent = nullptr;
  std::vector<DisplayNode*> children;
  String* name = nullptr;
  double x = 0, y = 0, scale_x = 1, scale_y = 1, rotation = 0, alpha = 1;
  bool visible = true;
  // Clips.
  const player::Timeline* timeline = nullptr;
  int current_frame = 1;  // 1-based
  int total_frames = 1;
  bool playing = true;
  std::map<int, Value> frame_scripts;  // 0-based frame
  bool frame_script_pending = false;
  // The stage's display object this node stands for (0: none, the node lives in scripts only).
  std::uint64_t stage_id = 0;
  bool constructed = false;
  int scripted_frame = -1;  // the 0-based frame whose script last ran on the stage
  // Where a collected node leaves its stage id, so that the player drops the stage object
  // of a node no script reaches any more.
  std::shared_ptr<std::vector<std::uint64_t>> released;
  Object* graphics = nullptr;  // the Graphics object, made on first use
  DisplayNode* mask = nullptr;
  Object* loader_info = nullptr;  // a movie's root and the Stage: the LoaderInfo of the file
  void Trace(Tracer& tracer) const override;
};

// What the display classes ask of the player whose stage holds the display objects: the
// stage's object behind a node, and moving a real timeline.
class DisplayHost {
 public:
  virtual ~DisplayHost() = default;
  // The live stage object of `node`, or null when it has none.
  virtual player::DisplayObject* StageObject(const DisplayNode* node) = 0;
  // Moves `clip`'s timeline to 0-based `frame` and sets whether it plays; the frame is built
  // and its frame script runs at once.
  virtual void Goto(DisplayNode* clip, int frame, bool play) = 0;
  virtual void SetPlaying(DisplayNode* clip, bool playing) = 0;
  // Constructs the timeline children of `container` that wait for it (its constructor's
  // super call).
  virtual void ConstructChildren(DisplayNode* container) = 0;
  // Gives a node made by a script (new Sprite(), a class bound to a symbol) its stage object,
  // off the display list until a container takes it.
  virtual void MakeStageObject(DisplayNode* node) = 0;
  // The scenes and labels the movie declares for `clip`'s timeline (the root's), or null.
  virtual const player::SceneAndFrameLabels* SceneData(const DisplayNode* clip) = 0;
  // Puts the stage objects of `container`'s children in the order of its child list.
  virtual void Arrange(DisplayNode* container) = 0;
  // Takes a node's stage object off the display list (removeChild).
  virtual void TakeOffList(DisplayNode* node) = 0;
};

class BitmapHost;
class LoadHost;

// Display state the runner and the display classes share; lives in the VM.
struct DisplayState {
  DisplayNode* root = nullptr;
  DisplayNode* stage = nullptr;
  const player::Timeline* next_timeline = nullptr;  // for the next clip the runner makes
  int next_total_frames = 1;
  std::vector<DisplayNode*> enter_frame_listeners;
  double frame_rate = 24;
  int stage_width = 550, stage_height = 400;
  DisplayHost* host = nullptr;            // null: nodes live in scripts only
  player::Stage* player_stage = nullptr;  // its script sounds (flash.media); null without a player
  std::map<std::uint64_t, DisplayNode*> sound_channels;  // playing channels by sound, for soundComplete
  int sound_buffer_time = 5;                             // SoundMixer.bufferTime
  BitmapHost* bitmap_host = nullptr;  // null: bitmaps are not shown or drawn
  LoadHost* load_host = nullptr;      // null: a Loader loads nothing
  bool render_requested = false;      // Stage.invalidate: a render event follows the frame
};

DisplayState& Display(VM& vm);
// `self` as a display node; TypeError when it is none.
DisplayNode* Node(VM& vm, const Value& self);
// The stage object behind a node, or null (no player, or the object is gone).
player::DisplayObject* StageObjectOf(VM& vm, const DisplayNode* node);
// Whether the node is on the Stage's display list.
bool OnStage(VM& vm, const DisplayNode* node);
void InstallDisplayProperties(VM& vm, ClassObject* display_object);
void InstallGraphicsClass(VM& vm, ClassObject* sprite, ClassObject* shape);
void InstallTimerClasses(VM& vm, ClassObject* dispatcher, ClassObject* event);
void InstallCommonClasses(VM& vm, ClassObject* event, ClassObject* stage);
void InstallSystemClasses(VM& vm);
void InstallAppearanceProperties(VM& vm, ClassObject* display_object);
void InstallDisplaySettings(VM& vm, ClassObject* display_object, ClassObject* interactive, ClassObject* container,
                            ClassObject* sprite);
void InstallStageSettings(VM& vm, ClassObject* stage);
// Gives the native classes the methods and accessors their base classes gained after they
// were defined.
void InheritLateDefinitions(VM& vm);
ClassObject* EventClass(VM& vm);
// Dispatches an event of `type` at `target`; returns false if a listener threw.
void DispatchSimpleEvent(VM& vm, DisplayNode* target, const std::u16string& type);
// Dispatches `type` at `node` and every display object inside it, parents first.
void DispatchToSubtree(VM& vm, DisplayNode* node, const std::u16string& type);
// Runs a clip's pending frame script (after a goto or on entering a frame).
void RunFrameScript(VM& vm, DisplayNode* clip);
// Moves a clip to 1-based `frame` of its whole timeline, playing or stopped.
void GotoFrame(VM& vm, DisplayNode* clip, int frame, bool play);
// The frame a label names on the clip's timeline, or 0.
int FrameOfLabel(VM& vm, const DisplayNode* clip, const std::u16string& label);

}  // namespace gleam::avm2
