#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "player/avm1/clip_object.h"
#include "player/avm1/display_host.h"
#include "player/avm1/engine.h"
#include "player/script_engine.h"
#include "player/script_environment.h"
#include "player/stage.h"

namespace gleam::avm1 {

// ActionScript 1/2 for a movie's stage: the timeline's script engine, and the display world
// and host the interpreter asks of.
class StageEngine final : public player::ScriptEngine, public DisplayHost, public ScriptHost {
 public:
  StageEngine(const player::Movie& movie, player::Stage& stage, const player::ScriptEnvironment& environment);
  ~StageEngine() override;

  // --- player::ScriptEngine ---
  void DisplayObjectCreated(player::DisplayObject& object) override;
  void ConstructObject(player::DisplayObject& object) override;
  void DisplayObjectRemoved(player::DisplayObject& object) override;
  void RunFrameActions(player::DisplayObject& target, const player::ActionBlock& block) override;
  void RunInitActions(player::DisplayObject& root, std::uint16_t sprite_id,
                      const player::ActionBlock& block) override;
  void DispatchClipEvent(player::DisplayObject& object, player::ClipEvent event,
                         std::uint8_t key_code) override;
  void DispatchButtonEvent(player::DisplayObject& button, player::ButtonCondition transition,
                           std::uint8_t key_code) override;
  void FrameStarting() override;
  void FrameConstructed() override;
  void CollectGarbage() override;

  // --- DisplayHost ---
  Object* Level(int level) override;
  Object* Root(Object* clip) override;
  bool IsRemoved(Object* clip) override;
  Object* Parent(Object* clip) override;
  Object* Child(Object* clip, std::u16string_view name) override;
  std::u16string TargetPath(Object* clip) override;
  std::u16string SlashPath(Object* clip) override;
  void Play(Object* clip) override;
  void Stop(Object* clip) override;
  void GotoFrame(Object* clip, int frame, bool play) override;
  bool GotoLabel(Object* clip, std::u16string_view label, bool play) override;
  void NextFrame(Object* clip) override;
  void PreviousFrame(Object* clip) override;
  int CurrentFrame(Object* clip) override;
  int TotalFrames(Object* clip) override;
  int FramesLoaded(Object* clip) override { return TotalFrames(clip); }
  int FrameOfLabel(Object* clip, std::u16string_view label) override;
  void CallFrame(Object* clip, int frame) override;
  Value GetProperty(Object* clip, int index) override;
  void SetProperty(Object* clip, int index, const Value& value) override;
  void CloneSprite(Object* source, std::u16string_view name, int depth) override;
  void RemoveSprite(Object* clip) override;
  void StartDrag(Object*, bool, const std::optional<DragBounds>&) override {}
  void StopDrag() override {}
  void RequestUrl(UrlKind kind, std::u16string_view url, std::u16string_view target, int method,
                  Object* clip) override;
  bool CallAtFrameEnd(const Value& function, std::vector<Value> args) override;
  void ToggleQuality() override {}
  void StopSounds() override { stage_.script_sounds().StopAll(); }
  void TraceRoots(Tracer& tracer) override;
  std::shared_ptr<player::BitmapData> LoadBitmap(std::u16string_view linkage) override;  // stage_bitmaps.cpp

  // --- ScriptHost ---
  void Trace(std::string_view line) override;
  void Warn(std::string_view message) override;
  double MovieTimeMs() override;
  double WallClockStartMs() override { return clock_start_ms_; }
  double LocalOffsetMs(double utc_ms) override;
  std::optional<std::string> ReadFileBesideMovie(std::string_view relative_path) override;
  void FsCommand(std::string_view, std::string_view) override {}

  // --- For the display objects' script classes ---
  Engine& engine() { return engine_; }
  player::Stage& stage() { return stage_; }
  const player::Movie& movie() const { return movie_; }
  // The renderer's side of BitmapData (draw, applyFilter, decoding), or null.
  player::BitmapDrawer* bitmap_drawer() const { return environment_.bitmap_drawer; }
  // The URL of the movie `object` shows (_url): the file of the stage's movie or of the one
  // loaded into its clip or level.
  std::string UrlOf(const player::DisplayObject& object) const;
  // The live display object a script object stands for, or null.
  player::DisplayObject* Resolve(Object* clip);
  Object* ScriptObject(player::DisplayObject& object);
  std::u16string SlashPathOf(player::DisplayObject& object);
  // A clip's virtual members: path names (_parent, _root, _levelN), children by instance
  // name, display properties. False when the name is none of them or a set property hides it.
  bool GetClipMember(ClipObject& clip, String* key, Value* out);
  bool SetClipMember(ClipObject& clip, String* key, const Value& value);
  void ClipChildNames(ClipObject& clip, std::vector<String*>& names);
  // The stage quality scripts read and set (_quality, _highquality): LOW, MEDIUM, HIGH, BEST.
  const std::string& quality() const { return quality_; }
  void set_quality(std::string quality) { quality_ = std::move(quality); }
  // The prototypes the script objects of each kind get (MovieClip.prototype, ...).
  void SetPrototype(ClipKind kind, Object* prototype) { prototypes_[static_cast<int>(kind)] = prototype; }
  // attachMovie's init object: its properties are copied onto the next clip constructed.
  void SetPendingInitObject(Object* init) { pending_init_ = init; }
  // A text field bound to a variable: the text follows the variable, and a script's change
  // of the text goes to the variable.
  void SyncTextVariable(player::DisplayObject& field);
  void TextChangedByScript(player::DisplayObject& field);
  // Loading, at the end of the frame that asks (stage_loading.cpp). The target is a clip's
  // script object or, when `clip` is null, level `level`. A MovieClipLoader `loader` hears
  // of the load's progress (onLoadStart ... onLoadInit, or onLoadError).
  void LoadMovie(Object* clip, int level, std::string url, Object* loader);
  void UnloadMovie(Object* clip, int level);
  void LoadVariables(Object* clip, int level, std::string url);
  // The clip or level a loader's target names: a clip, a level number or a path.
  Object* LoadTarget(const Value& target, int* level);
  // Object.registerClass: the constructor whose prototype and constructor clips of the symbol
  // exported as `name` get (null removes the binding). Movies of version 7 and later share one
  // table whose names keep their case; older movies share another that ignores case.
  void RegisterClass(const std::string& name, Object* constructor);
  // The constructor registered for the symbol `object` shows, or null.
  Object* RegisteredClass(const player::DisplayObject& object);
  // The SWF version of the movie whose code runs now (the function's or the action list's).
  int ActivationVersion() const;
  // getBounds and getRect of an object with nothing in it report 0x7ffffff twips until a movie
  // of version 8 or later is at the root or has asked for bounds; from then on, for good, that
  // value rounded to single precision (2^27 twips).
  double EmptyBoundsPixels();
  // The Sound objects whose started sounds play, by sound: kept for their onSoundComplete.
  std::unordered_map<player::ScriptSoundHandle, Object*>& sound_objects() { return sound_objects_; }

 private:
  struct PendingLoad {
    enum class Kind { kMovie, kUnload, kVariables, kCall } kind = Kind::kCall;
    std::string url;
    Object* clip = nullptr;
    int level = -1;
    Object* loader = nullptr;
    Value function;
    std::vector<Value> args;
  };
  void CompleteLoads();
  void CompleteMovieLoad(const PendingLoad& load);
  void CompleteVariablesLoad(const PendingLoad& load);
  void Broadcast(Object* loader, const char* event, std::vector<Value> args);
  player::DisplayObject* LoadDestination(const PendingLoad& load);
  void ForgetScriptProperties(player::DisplayObject& object);

  bool ReadTextVariable(player::DisplayObject& timeline, const std::string& name, Value* out);
  void WriteTextVariable(player::DisplayObject& timeline, const std::string& name, const Value& value);
  void RunBlock(player::DisplayObject& target, const player::ActionBlock& block);
  ClipKind KindOf(const player::DisplayObject& object) const;

  const player::Movie& movie_;
  player::Stage& stage_;
  player::ScriptEnvironment environment_;
  double clock_start_ms_ = 0;
  double frame_ms_ = 0;
  std::unordered_map<player::DisplayObjectId, ClipObject*> objects_;
  Object* prototypes_[4] = {};
  Object* pending_init_ = nullptr;
  std::string quality_ = "HIGH";
  std::unordered_map<std::string, Object*> registered_classes_[2];  // by case rule: ignored, kept
  std::unordered_map<player::ScriptSoundHandle, Object*> sound_objects_;
  std::vector<PendingLoad> loads_;
  std::vector<PendingLoad> completing_;  // taken from loads_; kept reachable while they run
  std::unordered_map<const player::Movie*, std::string> movie_urls_;
  std::unordered_set<player::DisplayObjectId> locked_roots_;  // clips whose _lockroot is set
  std::unordered_map<const void*, int> code_versions_;        // the version of each movie's bytes
  std::vector<int> running_versions_;                         // of the action lists that run
  bool empty_bounds_rounded_ = false;
  Engine engine_;  // last: it asks the members above from its constructor on
};

}  // namespace gleam::avm1
