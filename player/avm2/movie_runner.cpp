/*
 * Runs an ActionScript 3 movie over its root timeline through the VM, with the shared display
 * state held in DisplayState. The constructor sets frame timing, stage size and garbage-collector
 * roots. Start must run first: it loads frame 1's bytecode, builds the stage and root, runs the
 * document constructor and frame 1's script. Each NextFrame advances movie time by one frame,
 * sends enterFrame, moves the playhead with wraparound, loads a frame's bytecode the first time it
 * is reached, runs its script and then any due timers.
 */
#include "player/avm2/movie_runner.h"

#include <algorithm>

#include "player/avm2/abc_file.h"
#include "player/avm2/avm2_error.h"
#include "player/avm2/display.h"

namespace gleam::avm2 {

MovieRunner::MovieRunner(const player::Movie& movie, VM& vm) : movie_(movie), vm_(vm) {
  // Sized one past the frame count so it can be indexed by 1-based frame number; slot 0 is unused.
  code_loaded_.assign(movie.root().frames.size() + 1, false);
  // A frame rate of 30 gives 33.33 ms per frame. A rate of 0 or below keeps the 1000/24 default.
  if (movie.header().frame_rate > 0) frame_ms_ = 1000.0 / movie.header().frame_rate;
  DisplayState& state = Display(vm);
  state.frame_rate = movie.header().frame_rate;
  state.stage_width = movie.width_pixels();
  state.stage_height = movie.height_pixels();
  // Keeps the root, the stage and enterFrame listeners alive across collections. The lambda
  // captures `state` by reference, so DisplayState must outlive the marker.
  vm.set_root_marker([&state](Tracer& tracer) {
    tracer.Mark(state.root);
    tracer.Mark(state.stage);
    for (DisplayNode* node : state.enter_frame_listeners) tracer.Mark(node);
  });
}

int MovieRunner::current_frame() const {
  return root_ ? root_->current_frame : 1;
}

void MovieRunner::LoadFrameCode(int frame) {
  // Out-of-range frames and frames already loaded do nothing, so revisiting a frame never reloads
  // its code.
  if (frame < 1 || frame >= static_cast<int>(code_loaded_.size()) || code_loaded_[frame]) return;
  code_loaded_[frame] = true;
  const player::Frame& data = movie_.root().frames[frame - 1];
  for (const player::AbcBlock& block : data.abc_blocks) {
    try {
      auto file = ReadAbcFile(block.bytes.data(), block.bytes.size());
      vm_.LoadAbc(file, !(block.flags & 1));
    } catch (const AbcError& error) {
      vm_.Trace(u"VerifyError: " + Utf8ToUtf16(error.what()));
    }
  }
}

void MovieRunner::Start() {
  DisplayState& state = Display(vm_);
  LoadFrameCode(1);
  ClassObject* stage_class = vm_.FindClass(u"flash.display.Stage");
  state.stage = static_cast<DisplayNode*>(vm_.ConstructFromOutside(stage_class, {}));
  ClassObject* root_class = nullptr;
  // In frame 1, a SymbolClass entry for character 0 names the document class; the last such entry
  // wins. An unknown name leaves null and falls back to MovieClip.
  for (const player::SymbolClassEntry& entry : movie_.root().frames[0].symbol_classes)
    if (entry.character == 0) root_class = vm_.FindClass(Utf8ToUtf16(entry.class_name));
  if (!root_class) root_class = vm_.FindClass(u"flash.display.MovieClip");
  state.next_timeline = &movie_.root();
  state.next_total_frames = static_cast<int>(movie_.root().frames.size());
  // The root is in the display list (under the stage) before its constructor runs.
  Object* root = nullptr;
  ClassObject* display_class = vm_.FindClass(u"flash.display.DisplayObject");
  // The root is allocated and attached under the stage by hand, then given the class traits,
  // prototype and the dynamic flag from is_sealed. The root timeline is handed over directly and
  // next_timeline is cleared once it is taken. Finally the constructor chain runs with the
  // attached root as `this`.
  if (root_class->IsSubclassOf(display_class)) {
    root = vm_.heap().Make<DisplayNode>();
    root_ = static_cast<DisplayNode*>(root);
    root_->is_display = true;
    root_->timeline = state.next_timeline;
    root_->total_frames = state.next_total_frames;
    state.next_timeline = nullptr;
    root_->Init(root_class, root_class->instance_traits, root_class->prototype);
    root_->set_dynamic(!root_class->is_sealed);
    root_->parent = state.stage;
    state.stage->children.push_back(root_);
    state.root = root_;
    vm_.AddRoot(root_);
    vm_.CallFromOutside(Value::Obj(vm_.NewFunction(
                            [](VM& vm, Value self, Args) {
                              ClassObject* klass = self.object->klass();
                              vm.RunConstructor(klass, self.object, {});
                              return Value();
                            },
                            u"", 0)),
                        Value::Obj(root_), {});
  } else {
    // A document class that is no display object still runs its constructor.
    state.next_timeline = nullptr;
    vm_.ConstructFromOutside(root_class, {});
    ClassObject* clip = vm_.FindClass(u"flash.display.MovieClip");
    state.next_timeline = &movie_.root();
    root_ = static_cast<DisplayNode*>(vm_.ConstructFromOutside(clip, {}));
    state.root = root_;
    vm_.AddRoot(root_);
  }
  // root_ can still be null if constructing the MovieClip yields none; then no frame script runs.
  if (!root_) return;
  root_->frame_script_pending = true;
  FrameScripts();
  vm_.SafePoint();
}

void MovieRunner::EnterFrame() {
  DisplayState& state = Display(vm_);
  // Iterates a copy, because dispatch can add or remove listeners. Nodes without an enterFrame
  // listener are skipped before any event is built, and a failed Event construction skips the
  // node.
  std::vector<DisplayNode*> listeners = state.enter_frame_listeners;
  ClassObject* event_class = EventClass(vm_);
  for (DisplayNode* node : listeners) {
    bool listens = false;
    for (const Listener& l : node->listeners)
      if (l.type->text() == u"enterFrame") listens = true;
    if (!listens) continue;
    const Value args[] = {vm_.Str(u"enterFrame")};
    Object* event = vm_.ConstructFromOutside(event_class, args);
    if (!event) continue;
    const Value dispatch_args[] = {Value::Obj(event)};
    vm_.CallFromOutside(vm_.GetPublic(Value::Obj(node), u"dispatchEvent"), Value::Obj(node), dispatch_args);
  }
}

void MovieRunner::FrameScripts() {
  if (!root_) return;
  vm_.CallFromOutside(Value::Obj(vm_.NewFunction(
                          [](VM& vm, Value self, Args) {
                            RunFrameScript(vm, static_cast<DisplayNode*>(self.object));
                            return Value();
                          },
                          u"", 0)),
                      Value::Obj(root_), {});
}

void MovieRunner::NextFrame() {
  if (!root_) return;
  // Movie time advances by one frame before any script runs, so timers that fall due within this
  // frame fire at the RunDueTimers below.
  vm_.set_timer_ms(vm_.timer_ms() + frame_ms_);
  EnterFrame();
  // A stopped root or a single-frame root stays on its frame. Otherwise the last frame wraps, so
  // frame 10 of 10 goes to 1.
  if (root_->playing && root_->total_frames > 1) {
    const int next = root_->current_frame >= root_->total_frames ? 1 : root_->current_frame + 1;
    root_->current_frame = next;
    root_->frame_script_pending = true;
    LoadFrameCode(next);
    FrameScripts();
  }
  vm_.RunDueTimers();
  vm_.SafePoint();
}

}  // namespace gleam::avm2
