// Scenes and frame labels of a clip's timeline: the Scene and FrameLabel classes and the
// MovieClip methods and properties that read them.
#include "player/avm2/scenes.h"

#include <algorithm>

#include "player/script_tags.h"
#include "player/stage.h"
#include "player/timeline.h"

namespace gleam::avm2 {
namespace {

// Backing object for flash.display.Scene: SceneCtor fills the three values and the getters only
// read them. Trace reports each value so that the collector keeps the labels array and name alive
// with the scene.
class SceneObject : public Object {
 public:
  SceneObject() : Object(ObjectKind::kPlain) {}
  Value name, labels, frames;
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    TraceValue(tracer, name);
    TraceValue(tracer, labels);
    TraceValue(tracer, frames);
  }
};

// Backing object for flash.display.FrameLabel, filled by FrameLabelCtor; Trace keeps name and
// frame reachable.
class FrameLabelObject : public Object {
 public:
  FrameLabelObject() : Object(ObjectKind::kPlain) {}
  Value name, frame;
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    TraceValue(tracer, name);
    TraceValue(tracer, frame);
  }
};

// Allocators handed to DefineClass: they make an empty object, and the native constructor fills
// its fields afterwards.
Object* AllocScene(VM& vm, ClassObject*) {
  return vm.heap().Make<SceneObject>();
}
Object* AllocFrameLabel(VM& vm, ClassObject*) {
  return vm.heap().Make<FrameLabelObject>();
}

// Checks that the receiver is an object of type T. Otherwise it raises TypeError 1034 naming the
// receiver's class and the expected class.
template <typename T>
T* This(VM& vm, const Value& self, const char16_t* class_name) {
  T* object = self.IsObject() ? dynamic_cast<T*>(self.object) : nullptr;
  if (!object) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), class_name});
  return object;
}

// The name is converted to text, labels are stored as passed, and frames are coerced to int32; for
// example, ("Intro", labels, "12") stores 12 frames.
void SceneCtor(VM& vm, Object* instance, Args args) {
  auto* scene = static_cast<SceneObject*>(instance);
  scene->name = vm.Str(vm.ToText(Arg(args, 0)));
  scene->labels = Arg(args, 1);
  scene->frames = Value::Int(vm.ToInt32(Arg(args, 2)));
}
Value SceneName(VM& vm, Value self, Args) {
  return This<SceneObject>(vm, self, u"flash.display.Scene")->name;
}
Value SceneLabels(VM& vm, Value self, Args) {
  return This<SceneObject>(vm, self, u"flash.display.Scene")->labels;
}
Value SceneFrames(VM& vm, Value self, Args) {
  return This<SceneObject>(vm, self, u"flash.display.Scene")->frames;
}

void FrameLabelCtor(VM& vm, Object* instance, Args args) {
  auto* label = static_cast<FrameLabelObject*>(instance);
  label->name = vm.Str(vm.ToText(Arg(args, 0)));
  label->frame = Value::Int(vm.ToInt32(Arg(args, 1)));
}
Value LabelName(VM& vm, Value self, Args) {
  return This<FrameLabelObject>(vm, self, u"flash.display.FrameLabel")->name;
}
Value LabelFrame(VM& vm, Value self, Args) {
  return This<FrameLabelObject>(vm, self, u"flash.display.FrameLabel")->frame;
}

// Prefers the timeline of the stage object's sprite. Only when there is no stage object or it has
// no sprite does the node's own timeline field count.
const player::Timeline* TimelineOf(VM& vm, const DisplayNode* clip) {
  const player::DisplayObject* object = StageObjectOf(vm, clip);
  return object && object->sprite ? object->sprite->timeline : clip->timeline;
}

// The count is never below 1: an empty timeline, or a clip whose total_frames is 0, still counts
// as one frame.
int FrameCount(VM& vm, const DisplayNode* clip) {
  const player::Timeline* timeline = TimelineOf(vm, clip);
  return timeline ? std::max(static_cast<int>(timeline->frames.size()), 1) : std::max(clip->total_frames, 1);
}

// Gives a 0-based index. The sprite's current_frame is used as it is, while the node's
// current_frame is 1-based, so 1 is taken off it.
int CurrentIndex(VM& vm, const DisplayNode* clip) {
  const player::DisplayObject* object = StageObjectOf(vm, clip);
  return object && object->sprite ? object->sprite->current_frame : clip->current_frame - 1;
}

// A Scene object for `span`, its labels numbered from the scene's first frame.
Value MakeScene(VM& vm, const DisplayNode* clip, const SceneSpan& span) {
  // Labels outside [start, start + frames) are skipped, and the rest are renumbered 1-based within
  // the scene: in a scene starting at frame 10, a label on frame 12 gets frame 3.
  ClassObject* label_class = vm.FindClass(u"flash.display.FrameLabel");
  std::vector<Value> labels;
  for (const FrameLabelAt& label : LabelsOf(vm, clip)) {
    if (label.frame < span.start || label.frame >= span.start + span.frames) continue;
    const Value args[] = {vm.Str(label.name), Value::Int(label.frame - span.start + 1)};
    labels.push_back(Value::Obj(vm.ConstructClass(label_class, args)));
  }
  const Value args[] = {vm.Str(span.name), Value::Obj(vm.NewArray(std::move(labels))),
                        Value::Int(span.frames)};
  return Value::Obj(vm.ConstructClass(vm.FindClass(u"flash.display.Scene"), args));
}

// Each read builds new Scene and FrameLabel objects, so two reads of scenes never return the same
// objects.
Value Scenes(VM& vm, Value self, Args) {
  DisplayNode* clip = Node(vm, self);
  std::vector<Value> scenes;
  for (const SceneSpan& span : ScenesOf(vm, clip)) scenes.push_back(MakeScene(vm, clip, span));
  return Value::Obj(vm.NewArray(std::move(scenes)));
}

Value CurrentScene(VM& vm, Value self, Args) {
  DisplayNode* clip = Node(vm, self);
  return MakeScene(vm, clip, SceneAt(vm, clip, CurrentIndex(vm, clip)));
}

// Builds the whole current scene and then reads its public labels property, so the labels match
// currentScene.labels.
Value CurrentLabels(VM& vm, Value self, Args) {
  DisplayNode* clip = Node(vm, self);
  return vm.GetPublic(MakeScene(vm, clip, SceneAt(vm, clip, CurrentIndex(vm, clip))), u"labels");
}

// Moves to the first frame of the scene `step` scenes away, if there is one, and plays.
void StepScene(VM& vm, const Value& self, int step) {
  DisplayNode* clip = Node(vm, self);
  const std::vector<SceneSpan> scenes = ScenesOf(vm, clip);
  const int current = CurrentIndex(vm, clip);
  // index ends on the last scene that starts at or before the current frame. With starts 0, 5 and
  // 9 and current frame 6, index is 1, and nextScene goes to scene 2.
  int index = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].start <= current) index = static_cast<int>(i);
  // Past the first or last scene, the clip goes to the start of the scene it is in.
  index = std::clamp(index + step, 0, static_cast<int>(scenes.size()) - 1);
  // GotoFrame takes 1-based frames, so 1 is added to the 0-based start: scene 2 starting at 9 goes
  // to frame 10, with playing turned on.
  GotoFrame(vm, clip, scenes[static_cast<std::size_t>(index)].start + 1, true);
}

Value NextScene(VM& vm, Value self, Args) {
  StepScene(vm, self, 1);
  // Both scene steps return a default Value to the script.
  return Value();
}
Value PrevScene(VM& vm, Value self, Args) {
  StepScene(vm, self, -1);
  return Value();
}

}  // namespace

// Starts are clamped to the frame total, and each new scene closes the one before it at its own
// start, with a count of at least 0 if starts go backwards. The last scene runs to the end. With
// 20 frames and scenes at 0 and 8, this gives {0, 8} and {8, 12}.
std::vector<SceneSpan> ScenesOf(VM& vm, const DisplayNode* clip) {
  const int total = FrameCount(vm, clip);
  std::vector<SceneSpan> scenes;
  DisplayHost* host = Display(vm).host;
  const player::SceneAndFrameLabels* data = host ? host->SceneData(clip) : nullptr;
  if (data) {
    for (const player::SceneLabel& scene : data->scenes) {
      const int start =
          static_cast<int>(std::min<std::uint32_t>(scene.frame, static_cast<std::uint32_t>(total)));
      if (!scenes.empty()) scenes.back().frames = std::max(start - scenes.back().start, 0);
      scenes.push_back({Utf8ToUtf16(scene.name), start, total - start});
    }
  }
  // With no host, no scene data, or an empty scene list, the whole timeline becomes one unnamed
  // scene. That keeps the result non-empty, which SceneAt relies on.
  if (scenes.empty()) scenes.push_back({u"", 0, total});
  return scenes;
}

// Takes the last scene whose start is at or before `frame`. A frame before every start falls to
// the first scene; front() is safe because ScenesOf never returns an empty list.
SceneSpan SceneAt(VM& vm, const DisplayNode* clip, int frame) {
  const std::vector<SceneSpan> scenes = ScenesOf(vm, clip);
  SceneSpan found = scenes.front();
  for (const SceneSpan& scene : scenes)
    if (scene.start <= frame) found = scene;
  return found;
}

std::vector<FrameLabelAt> LabelsOf(VM& vm, const DisplayNode* clip) {
  std::vector<FrameLabelAt> labels;
  DisplayHost* host = Display(vm).host;
  const player::SceneAndFrameLabels* data = host ? host->SceneData(clip) : nullptr;
  // A movie that declares its scenes declares all its labels with them.
  if (data && !data->scenes.empty()) {
    for (const player::SceneLabel& label : data->frame_labels)
      labels.push_back(
          {Utf8ToUtf16(label.name), static_cast<int>(std::min<std::uint32_t>(label.frame, 1u << 30))});
    std::stable_sort(labels.begin(), labels.end(),
                     [](const FrameLabelAt& a, const FrameLabelAt& b) { return a.frame < b.frame; });
    return labels;
  }
  // Without scene data, labels come from the timeline's frames one after another. This already
  // puts them in frame order, with each frame's labels in their listed order.
  if (const player::Timeline* timeline = TimelineOf(vm, clip)) {
    for (std::size_t f = 0; f < timeline->frames.size(); ++f)
      for (const std::string& label : timeline->frames[f].labels)
        labels.push_back({Utf8ToUtf16(label), static_cast<int>(f)});
  }
  return labels;
}

// Every accessor here is read-only, since each setter is null. nextScene and prevScene take no
// arguments.
void InstallSceneClasses(VM& vm, ClassObject* movie_clip) {
  ClassObject* scene = vm.DefineClass(u"flash.display", u"Scene", vm.object_class, AllocScene);
  scene->native_ctor = SceneCtor;
  vm.DefineAccessor(scene, u"name", SceneName, nullptr);
  vm.DefineAccessor(scene, u"labels", SceneLabels, nullptr);
  vm.DefineAccessor(scene, u"numFrames", SceneFrames, nullptr);
  ClassObject* label = vm.DefineClass(u"flash.display", u"FrameLabel", vm.object_class, AllocFrameLabel);
  label->native_ctor = FrameLabelCtor;
  vm.DefineAccessor(label, u"name", LabelName, nullptr);
  vm.DefineAccessor(label, u"frame", LabelFrame, nullptr);
  vm.DefineAccessor(movie_clip, u"scenes", Scenes, nullptr);
  vm.DefineAccessor(movie_clip, u"currentScene", CurrentScene, nullptr);
  vm.DefineAccessor(movie_clip, u"currentLabels", CurrentLabels, nullptr);
  vm.DefineProtoMethod(movie_clip, u"nextScene", NextScene, 0);
  vm.DefineProtoMethod(movie_clip, u"prevScene", PrevScene, 0);
}

}  // namespace gleam::avm2
