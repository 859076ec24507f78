#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/avm2/display.h"
#include "player/avm2/stage_bitmaps.h"
#include "player/avm2/vm.h"
#include "player/script_engine.h"
#include "player/script_environment.h"
#include "player/stage.h"

namespace gleam::avm2 {

// ActionScript 3 for a movie's stage: every display object of the stage has a script object
// (a DisplayNode of the class SymbolClass binds to its character, or of its kind's class), the
// document class is constructed on the root, timeline children are constructed by their
// container's constructor, and each frame runs enterFrame, the frame's construction,
// frameConstructed, the frame scripts (addFrameScript) and exitFrame, in Flash Player's order.
// A frame's DoABC code loads when the root first reaches the frame.
class StageEngine final : public player::ScriptEngine, public DisplayHost {
 public:
  StageEngine(const player::Movie& movie, player::Stage& stage, const player::ScriptEnvironment& environment,
              VmLimits limits = DefaultLimits());
  ~StageEngine() override;

  // A script run from outside ends after this many instructions, so that a runaway movie
  // still plays its frames.
  static VmLimits DefaultLimits();

  VM& vm() { return vm_; }
  // The script object of a stage object, or null.
  DisplayNode* NodeOf(const player::DisplayObject& object) const;

  // --- player::ScriptEngine ---
  void DisplayObjectCreated(player::DisplayObject& object) override;
  void ConstructObject(player::DisplayObject& object) override;
  void DisplayObjectRemoved(player::DisplayObject& object) override;
  void RunFrameActions(player::DisplayObject&, const player::ActionBlock&) override {}
  void RunInitActions(player::DisplayObject&, std::uint16_t, const player::ActionBlock&) override {}
  void DispatchClipEvent(player::DisplayObject& object, player::ClipEvent event,
                         std::uint8_t key_code) override;
  void DispatchButtonEvent(player::DisplayObject&, player::ButtonCondition, std::uint8_t) override {}
  void FrameStarting() override;
  bool EntersFrameAfterPlayheads() const override { return true; }
  void FrameConstructed() override;
  void CollectGarbage() override;

  // --- DisplayHost ---
  player::DisplayObject* StageObject(const DisplayNode* node) override;
  void Goto(DisplayNode* clip, int frame, bool play) override;
  void SetPlaying(DisplayNode* clip, bool playing) override;
  void ConstructChildren(DisplayNode* container) override;
  void MakeStageObject(DisplayNode* node) override;
  const player::SceneAndFrameLabels* SceneData(const DisplayNode* clip) override;
  void Arrange(DisplayNode* container) override;
  void TakeOffList(DisplayNode* node) override;

 private:
  void CreateNode(player::DisplayObject& object);
  void FinishFrame();
  void LoadCodeThrough(int frame);  // 0-based root frame
  ClassObject* ClassFor(const player::DisplayObject& object);
  void Construct(DisplayNode* node);
  void ConstructWaiting();
  void Detach(DisplayNode* node);
  static bool Listed(const DisplayNode* node);
  void Attach(DisplayNode* node);
  void TimelineRemoved(DisplayNode* node);
  // Sends the removal events of what the timelines took away (`stepped`: by playing a frame).
  void DispatchRemovals(bool stepped);
  void CollectRemoved(DisplayNode* node, std::vector<DisplayNode*>& removed);
  void RunFrameScripts(DisplayNode* node);
  void RunFrameScript(DisplayNode* clip);
  void Broadcast(const std::u16string& type);
  std::uint16_t CharacterOfClass(ClassObject* klass);
  void Adopt(DisplayNode* node, player::DisplayObject& object);
  void DropReleased();
  void GiveRootLoaderInfo(DisplayNode* root);

  const player::Movie& movie_;
  player::Stage& stage_;
  VM vm_;
  std::unordered_map<player::DisplayObjectId, DisplayNode*> nodes_;
  std::unordered_map<std::uint16_t, std::u16string> symbol_classes_;
  std::unique_ptr<StageBitmaps> bitmaps_;
  std::vector<player::DisplayObjectId> unconstructed_;
  // The node a script is making, waiting for the stage object made for it.
  DisplayNode* adopting_ = nullptr;
  std::shared_ptr<std::vector<std::uint64_t>> released_ = std::make_shared<std::vector<std::uint64_t>>();
  int code_loaded_through_ = -1;
  // Each clip's frame at the end of the last frame step.
  std::unordered_map<player::DisplayObjectId, int> frames_left_;
  double frame_rate_ = 24;
  bool frame_played_ = false;
  bool root_announced_ = false;  // the root's LoaderInfo has sent init and complete
  std::string movie_path_;
};

}  // namespace gleam::avm2
