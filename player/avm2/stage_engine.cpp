/*
 * Connects the player's stage to the script VM. Each stage display object gets a DisplayNode, kept
 * in nodes_ by stage id, and the stage calls back here when objects are created or removed and
 * when frames start and end. Code and SymbolClass bindings load frame by frame through
 * LoadCodeThrough, before objects of those frames get their classes. A frame runs FrameStarting
 * (removals, enterFrame) and then FrameConstructed (constructing waiting objects,
 * frameConstructed, frame scripts, exitFrame, render, timers); Goto repeats part of that for
 * script go-tos. A node made by a script is handed to its new stage object through adopting_.
 */
#include "player/avm2/stage_engine.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <utility>
#include <variant>

#include "player/avm2/abc_file.h"
#include "player/avm2/avm2_error.h"
#include "player/avm2/loader_classes.h"
#include "player/avm2/media_classes.h"
#include "player/avm2/text_classes.h"

namespace gleam::avm2 {
namespace {

// Used when the header's frame rate is zero or negative.
constexpr double kDefaultFrameRate = 24.0;

// Where a node goes among its parent's children: before the first timeline sibling that sits
// deeper on the stage, so that the order scripts see is the order the stage draws.
std::size_t IndexForDepth(player::Stage& stage, DisplayNode* parent, int depth) {
  // When the parent or a sibling has no stage object, nothing is compared and the node goes last.
  // With sibling depths 1, 3 and 5, depth 4 gives index 2.
  const player::DisplayObject* parent_object = parent->stage_id ? stage.Find(parent->stage_id) : nullptr;
  for (std::size_t i = 0; i < parent->children.size(); ++i) {
    const DisplayNode* sibling = parent->children[i];
    if (!sibling->stage_id || !parent_object) continue;
    const player::DisplayObject* object = stage.Find(sibling->stage_id);
    if (object && object->parent == parent_object && object->depth > depth) return i;
  }
  return parent->children.size();
}

}  // namespace

VmLimits StageEngine::DefaultLimits() {
  VmLimits limits;
  // Only the instruction budget differs from VmLimits' defaults.
  limits.instruction_budget = 20'000'000;
  return limits;
}

StageEngine::StageEngine(const player::Movie& movie, player::Stage& stage,
                         const player::ScriptEnvironment& environment, VmLimits limits)
    : movie_(movie), stage_(stage), vm_(limits) {
  const double rate = movie.header().frame_rate;
  // frame_rate_ is never zero, which keeps the division in FrameStarting defined; state.frame_rate
  // below gets the header value as it was read.
  frame_rate_ = rate > 0 ? rate : kDefaultFrameRate;
  movie_path_ = environment.movie_path;
  if (environment.trace) {
    vm_.set_trace_sink([trace = environment.trace](const std::string& line) { trace(line); });
  }
  // A start time from the environment fixes the script clock; otherwise it starts at the wall
  // clock's milliseconds since the epoch.
  if (environment.clock_start_ms) {
    vm_.set_clock_start_ms(static_cast<double>(*environment.clock_start_ms));
  } else {
    vm_.set_clock_start_ms(static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count()));
  }
  DisplayState& state = Display(vm_);
  state.host = this;
  state.player_stage = &stage;
  // StageBitmaps holds a reference to symbol_classes_, so it sees bindings that LoadCodeThrough
  // adds later.
  bitmaps_ = std::make_unique<StageBitmaps>(vm_, movie, stage, environment.bitmap_drawer, symbol_classes_);
  state.bitmap_host = bitmaps_.get();
  state.frame_rate = rate;
  state.stage_width = movie.width_pixels();
  state.stage_height = movie.height_pixels();
  // Marks the roots the collector must keep: root, stage, enterFrame listeners, sound channels,
  // and nodes whose stage object is on the display list or is no longer found.
  vm_.set_root_marker([this, &state](Tracer& tracer) {
    tracer.Mark(state.root);
    tracer.Mark(state.stage);
    for (DisplayNode* node : state.enter_frame_listeners) tracer.Mark(node);
    for (const auto& [handle, channel] : state.sound_channels) tracer.Mark(channel);
    // Objects off the display list live as long as scripts reach them.
    for (const auto& [id, node] : nodes_)
      if (const player::DisplayObject* object = stage_.Find(id); !object || stage_.OnDisplayList(*object))
        tracer.Mark(node);
  });
  // The Stage node is built once here and marked constructed, so Construct never runs it again.
  vm_.RunFromOutside([&] {
    ClassObject* stage_class = vm_.FindClass(u"flash.display.Stage");
    state.stage = static_cast<DisplayNode*>(vm_.ConstructClass(stage_class, {}));
    state.stage->constructed = true;
  });
}

StageEngine::~StageEngine() {
  // Clears the display state's pointers to this engine and to bitmaps_ before the members are
  // destroyed.
  Display(vm_).host = nullptr;
  Display(vm_).bitmap_host = nullptr;
}

DisplayNode* StageEngine::NodeOf(const player::DisplayObject& object) const {
  const auto it = nodes_.find(object.id);
  return it == nodes_.end() ? nullptr : it->second;
}

player::DisplayObject* StageEngine::StageObject(const DisplayNode* node) {
  if (!node->stage_id) return nullptr;
  player::DisplayObject* object = stage_.Find(node->stage_id);
  // A stage object marked removed counts as having none, so every caller treats it as gone.
  return object && !object->removed ? object : nullptr;
}

// --- code and classes ---

void StageEngine::LoadCodeThrough(int frame) {
  const auto& frames = movie_.root().frames;
  // Clamps to the last frame. code_loaded_through_ only rises, so each frame's SymbolClass entries
  // and code blocks load once and in order: asking for frame 5 of a 3-frame movie loads through
  // frame 2.
  frame = std::min(frame, static_cast<int>(frames.size()) - 1);
  while (code_loaded_through_ < frame) {
    const player::Frame& data = frames[static_cast<std::size_t>(++code_loaded_through_)];
    for (const player::SymbolClassEntry& entry : data.symbol_classes)
      symbol_classes_[entry.character] = Utf8ToUtf16(entry.class_name);
    for (const player::AbcBlock& block : data.abc_blocks) {
      try {
        auto file = ReadAbcFile(block.bytes.data(), block.bytes.size());
        vm_.RunFromOutside([&] { vm_.LoadAbc(file, !(block.flags & 1)); });
      } catch (const AbcError& error) {
        vm_.Trace(u"VerifyError: " + Utf8ToUtf16(error.what()));
      }
    }
  }
}

ClassObject* StageEngine::ClassFor(const player::DisplayObject& object) {
  ClassObject* display_object = vm_.FindClass(u"flash.display.DisplayObject");
  // The object without a parent looks up character 0, so a class bound to character 0 becomes the
  // root's class.
  const std::uint16_t character = object.parent ? object.character_id : 0;
  if (const auto bound = symbol_classes_.find(character); bound != symbol_classes_.end()) {
    ClassObject* klass = nullptr;
    vm_.RunFromOutside([&] { klass = vm_.FindClass(bound->second); });
    // A binding whose class is missing or does not derive from DisplayObject is ignored, and the
    // built-in class for the character's kind is used instead.
    if (klass && klass->IsSubclassOf(display_object)) return klass;
  }
  // An object with no character gets MovieClip.
  const char16_t* name = u"flash.display.MovieClip";
  if (object.character) {
    if (const auto* sprite = std::get_if<player::SpriteCharacter>(object.character)) {
      if (sprite->button) name = u"flash.display.SimpleButton";
    } else if (std::holds_alternative<player::EditTextCharacter>(*object.character)) {
      name = u"flash.text.TextField";
    } else if (std::holds_alternative<player::TextCharacter>(*object.character)) {
      name = u"flash.text.StaticText";
    } else if (std::holds_alternative<player::MorphShapeCharacter>(*object.character)) {
      name = u"flash.display.MorphShape";
    } else if (std::holds_alternative<player::BitmapCharacter>(*object.character)) {
      name = u"flash.display.Bitmap";
    } else {
      name = u"flash.display.Shape";
    }
  }
  ClassObject* klass = vm_.FindClass(name);
  return klass ? klass : vm_.FindClass(u"flash.display.MovieClip");
}

// --- the stage's side ---

void StageEngine::DisplayObjectCreated(player::DisplayObject& object) {
  vm_.RunFromOutside([&] { CreateNode(object); });
}

void StageEngine::Adopt(DisplayNode* node, player::DisplayObject& object) {
  node->stage_id = object.id;
  // The node shares released_, the list DropReleased drains, so ids the node reports there are
  // found later.
  node->released = released_;
  nodes_[object.id] = node;
}

void StageEngine::CreateNode(player::DisplayObject& object) {
  // MakeStageObject sets adopting_ around the stage's creation call, so the stage object it
  // creates takes over the script's node instead of getting a new one. The exchange clears
  // adopting_ so only that object adopts, and marking the node constructed keeps its constructor
  // from running a second time.
  if (DisplayNode* node = std::exchange(adopting_, nullptr)) {
    Adopt(node, object);
    node->constructed = true;
    if (!object.name.empty()) node->name = vm_.Intern(Utf8ToUtf16(object.name));
    return;
  }
  // Loads code through the frame that placed the object before picking its class, so that frame's
  // SymbolClass entries apply. This is done only for the root and the root timeline's children.
  if (!object.parent) {
    LoadCodeThrough(0);
  } else if (object.parent == &stage_.root_object() && object.placed_frame >= 0) {
    LoadCodeThrough(object.placed_frame);
  }
  ClassObject* klass = ClassFor(object);
  NativeAlloc alloc = nullptr;
  // Uses the allocator of the nearest class in the chain that has one.
  for (ClassObject* c = klass; c && !alloc; c = c->super_class) alloc = c->alloc;
  Object* made = alloc ? alloc(vm_, klass) : nullptr;
  // If the allocator yields nothing, or a non-display object, the stage object gets no node.
  if (!made || made->kind() != ObjectKind::kDisplay) return;
  auto* node = static_cast<DisplayNode*>(made);
  node->Init(klass, klass->instance_traits, klass->prototype);
  node->set_dynamic(!klass->is_sealed);
  node->is_display = true;
  Adopt(node, object);
  // Queued so that ConstructWaiting constructs it if no container does so first.
  unconstructed_.push_back(object.id);
  DisplayState& state = Display(vm_);
  // The root joins the Stage's list at once, takes the name root1 and gets its LoaderInfo;
  // Construct never attaches it again.
  if (!object.parent) {
    node->parent = state.stage;
    node->name = vm_.Intern(u"root1");
    state.stage->children.push_back(node);
    state.root = node;
    GiveRootLoaderInfo(node);
    return;
  }
  if (!object.name.empty()) node->name = vm_.Intern(Utf8ToUtf16(object.name));
  // The node joins its parent's child list when it is constructed: until then the frame that
  // placed it is not built, and scripts do not see it.
  node->parent = NodeOf(*object.parent);
}

// The root and the Stage each have a LoaderInfo of the movie's file; only the root's reports
// the file's init and complete.
void StageEngine::GiveRootLoaderInfo(DisplayNode* root) {
  std::error_code error;
  const std::filesystem::path path(movie_path_);
  // The size starts as the header's file length and is replaced by the size on disk when the path
  // can be read. The URL stays empty when there is no path.
  double size = static_cast<double>(movie_.header().file_length);
  if (!movie_path_.empty())
    if (const std::uintmax_t bytes = std::filesystem::file_size(path, error); !error)
      size = static_cast<double>(bytes);
  std::u16string url;
  if (!movie_path_.empty())
    url = u"file://" + Utf8ToUtf16(std::filesystem::absolute(path, error).lexically_normal().string());
  const auto image = UncompressedImage(movie_);
  LoaderInfoObject* info = NewMovieLoaderInfo(vm_, movie_, image, size, url);
  info->content = root;
  root->loader_info = info;
  LoaderInfoObject* stage_info = NewMovieLoaderInfo(vm_, movie_, image, size, url);
  stage_info->content = root;
  stage_info->content_type.clear();
  Display(vm_).stage->loader_info = stage_info;
}

bool StageEngine::Listed(const DisplayNode* node) {
  // An unparented node is never listed; otherwise this is a linear search of the parent's
  // children.
  if (!node->parent) return false;
  const auto& siblings = node->parent->children;
  return std::find(siblings.begin(), siblings.end(), node) != siblings.end();
}

void StageEngine::Attach(DisplayNode* node) {
  DisplayNode* parent = node->parent;
  // Does nothing for a node with no parent, one already listed, or one whose stage object is gone.
  if (!parent || Listed(node)) return;
  const player::DisplayObject* object = StageObject(node);
  if (!object) return;
  parent->children.insert(
      parent->children.begin() + static_cast<std::ptrdiff_t>(IndexForDepth(stage_, parent, object->depth)),
      node);
  // A named timeline child is the value of its parent's property of that name.
  if (node->name) {
    const Multiname name = Multiname::Qualified(vm_.public_ns(), node->name);
    // The property is set only when the parent is dynamic or its class declares that name.
    if (parent->is_dynamic() || vm_.FindBinding(parent->klass()->instance_traits, name))
      vm_.SetProperty(Value::Obj(parent), name, Value::Obj(node));
  }
}

// A timeline object joins its parent's list, runs its constructor, and then hears that it was
// added (and added to the stage, with everything inside it).
void StageEngine::Construct(DisplayNode* node) {
  if (node->constructed) return;
  // The flag is set before the constructor runs, so a nested ConstructObject or ConstructChildren
  // reaching this node does not construct it twice.
  node->constructed = true;
  vm_.RunFromOutside([&] {
    // Attaches first, so the constructor already sees the node among its parent's children.
    if (node != Display(vm_).root) Attach(node);
    vm_.RunConstructor(node->klass(), node, {});
    // If the constructor took the node off its parent's list, neither added nor addedToStage is
    // dispatched.
    if (!Listed(node)) return;
    DispatchSimpleEvent(vm_, node, u"added");
    // The children it built heard addedToStage when they were constructed inside it.
    if (Listed(node) && OnStage(vm_, node)) DispatchSimpleEvent(vm_, node, u"addedToStage");
  });
}

void StageEngine::ConstructChildren(DisplayNode* container) {
  const player::DisplayObject* object = StageObject(container);
  if (!object || !object->sprite) return;
  // The ids are copied first because constructing children can change the sprite's object map;
  // children are constructed in that map's order.
  std::vector<player::DisplayObjectId> children;
  for (const auto& [depth, child] : object->sprite->objects) children.push_back(child.id);
  for (player::DisplayObjectId id : children) {
    const auto it = nodes_.find(id);
    if (it != nodes_.end() && it->second->parent == container && !it->second->constructed)
      Construct(it->second);
  }
}

std::uint16_t StageEngine::CharacterOfClass(ClassObject* klass) {
  const std::u16string& name = klass->qname.name->text();
  for (const auto& [character, class_name] : symbol_classes_) {
    // The end of the bound name is compared with the class's local name as a cheap filter before
    // resolving it; for example, "game.Hero" passes for a class named Hero. Returns 0 when nothing
    // matches.
    if (class_name.size() < name.size() ||
        class_name.compare(class_name.size() - name.size(), name.size(), name))
      continue;
    if (vm_.FindClass(class_name) == klass) return character;
  }
  return 0;
}

void StageEngine::MakeStageObject(DisplayNode* node) {
  if (node->stage_id || !node->klass()) return;
  if (IsTextFieldClass(vm_, node->klass())) {
    // A script text field gets a character of its own, which moves into the stage object once the
    // stage creates it; if creation fails, the character is freed here.
    auto character = std::make_unique<player::Character>(NewScriptTextField());
    adopting_ = node;
    player::DisplayObject* made = stage_.CreateOffList(0, character.get());
    adopting_ = nullptr;
    if (made) {
      made->own_character = std::move(character);
      made->character = made->own_character.get();
    }
    return;
  }
  ClassObject* sprite = vm_.FindClass(u"flash.display.Sprite");
  ClassObject* shape = vm_.FindClass(u"flash.display.Shape");
  ClassObject* bitmap = vm_.FindClass(u"flash.display.Bitmap");
  // Nodes of any other class get no stage object.
  if (!node->klass()->IsSubclassOf(sprite) && !node->klass()->IsSubclassOf(shape) &&
      !node->klass()->IsSubclassOf(bitmap))
    return;
  std::uint16_t character = CharacterOfClass(node->klass());
  const player::Character* found = character ? movie_.Find(character) : nullptr;
  // Only a sprite character is used. Shapes, Bitmaps, or classes bound to other kinds of
  // characters get character 0.
  if (!found || !std::holds_alternative<player::SpriteCharacter>(*found)) character = 0;
  adopting_ = node;
  stage_.CreateOffList(character);
  adopting_ = nullptr;
}

const player::SceneAndFrameLabels* StageEngine::SceneData(const DisplayNode* clip) {
  const player::DisplayObject* object = StageObject(clip);
  // Scene data belongs only to the clip that plays the movie's main timeline.
  if (!object || !object->sprite || object->sprite->timeline != &movie_.root()) return nullptr;
  return &movie_.scene_labels();
}

void StageEngine::TakeOffList(DisplayNode* node) {
  // Moving to a null parent takes the object off the display list.
  if (player::DisplayObject* object = StageObject(node)) stage_.Move(*object, nullptr, 0);
}

void StageEngine::Arrange(DisplayNode* container) {
  player::DisplayObject* parent = StageObject(container);
  std::vector<player::DisplayObject*> objects;
  for (DisplayNode* child : container->children)
    if (player::DisplayObject* object = StageObject(child)) objects.push_back(object);
  // If the container has no sprite on the stage, its children's objects are taken off the display
  // list instead of being placed.
  if (!parent || !parent->sprite) {
    for (player::DisplayObject* object : objects)
      if (stage_.OnDisplayList(*object)) stage_.Move(*object, nullptr, 0);
    return;
  }
  // Depths rise along the child list: a child keeps its depth when it is above the one before
  // it, else it goes just above that one (past depths the list does not hold); those that move
  // only move up, so moving from the last down never meets a taken depth.
  const auto& placed = parent->sprite->objects;
  std::vector<int> depths(objects.size());
  // The sentinel stands for "no child before". Halving keeps previous + 1 from overflowing.
  int previous = std::numeric_limits<int>::min() / 2;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    player::DisplayObject* object = objects[i];
    if (object->parent == parent && object->depth > previous) {
      depths[i] = object->depth;
    } else {
      // The first child that has to move starts searching at depth 1.
      int depth = previous == std::numeric_limits<int>::min() / 2 ? 1 : previous + 1;
      for (auto it = placed.find(depth); it != placed.end() && it->first == depth;
           it = placed.find(++depth)) {
        const bool listed = std::find(objects.begin() + static_cast<std::ptrdiff_t>(i), objects.end(),
                                      &it->second) != objects.end();
        // A depth held by an object later in this list counts as free, since that object moves up
        // in turn. Example: children at depths 3, 2 and 7, with depth 4 held by an unlisted
        // object, give 3, 5 and 7.
        if (listed) break;
      }
      depths[i] = depth;
    }
    previous = depths[i];
  }
  // Moves go from last to first, so each moved object rises into a depth already vacated.
  for (std::size_t i = objects.size(); i-- > 0;)
    if (objects[i]->parent != parent || objects[i]->depth != depths[i])
      stage_.Move(*objects[i], parent, depths[i]);
}

void StageEngine::ConstructObject(player::DisplayObject& object) {
  DisplayNode* node = NodeOf(object);
  if (!node || node->constructed) return;
  // The outermost container not yet constructed builds this object from its constructor.
  DisplayNode* outermost = node;
  // Climbs through unconstructed parents that have stage objects. The outermost one is constructed
  // first, since its constructor may build this node, and then Construct(node) does nothing if
  // that already happened.
  for (DisplayNode* p = node->parent; p && p->stage_id && !p->constructed; p = p->parent) outermost = p;
  vm_.RunFromOutside([&] {
    Construct(outermost);
    Construct(node);
  });
}

void StageEngine::ConstructWaiting() {
  // Objects no container constructed: the root, and what the timeline placed in containers
  // built earlier.
  std::vector<player::DisplayObjectId> waiting;
  // Swapping empties the queue first, so objects created while constructing wait for the next
  // call.
  waiting.swap(unconstructed_);
  for (player::DisplayObjectId id : waiting)
    if (player::DisplayObject* object = stage_.Find(id); object && !object->removed) ConstructObject(*object);
}

void StageEngine::Detach(DisplayNode* node) {
  if (!node->parent) return;
  auto& siblings = node->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->parent = nullptr;
}

void StageEngine::DisplayObjectRemoved(player::DisplayObject& object) {
  const auto it = nodes_.find(object.id);
  if (it == nodes_.end()) return;
  DisplayNode* node = it->second;
  // The nodes_ entry goes in every case, but the node is detached only while it is still tied to
  // this id.
  nodes_.erase(it);
  if (node->stage_id == object.id) {
    node->stage_id = 0;
    Detach(node);
  }
}

void StageEngine::DispatchClipEvent(player::DisplayObject& object, player::ClipEvent event, std::uint8_t) {
  // Only the timeline's removal concerns scripts here; frame events are broadcast per frame.
  if (event != player::kClipUnload) return;
  // kClipUnload is the only clip event acted on; the node then goes through TimelineRemoved.
  if (DisplayNode* node = NodeOf(object)) TimelineRemoved(node);
}

void StageEngine::TimelineRemoved(DisplayNode* node) {
  // A node that is not listed just detaches, without events. A listed node hears removed, and its
  // subtree hears removedFromStage, before it leaves its parent.
  if (!Listed(node)) {
    Detach(node);
    return;
  }
  vm_.RunFromOutside([&] {
    DispatchSimpleEvent(vm_, node, u"removed");
    if (OnStage(vm_, node)) DispatchToSubtree(vm_, node, u"removedFromStage");
  });
  Detach(node);
}

// The objects the timelines took away since the last frame, outermost first, in list order.
void StageEngine::CollectRemoved(DisplayNode* node, std::vector<DisplayNode*>& removed) {
  // The search does not descend into a removed child, because its children leave with it.
  for (DisplayNode* child : node->children) {
    const player::DisplayObject* object = child->stage_id ? stage_.Find(child->stage_id) : nullptr;
    if (object && object->removed)
      removed.push_back(child);
    else
      CollectRemoved(child, removed);
  }
}

// --- frames ---

void StageEngine::Broadcast(const std::u16string& type) {
  // Listeners are copied so that handlers adding or removing listeners do not disturb the loop. A
  // node is skipped unless it has a listener of that type, and each dispatch gets a new Event.
  const std::vector<DisplayNode*> listeners = Display(vm_).enter_frame_listeners;
  ClassObject* event_class = EventClass(vm_);
  String* interned = vm_.Intern(type);
  for (DisplayNode* node : listeners) {
    bool listens = false;
    for (const Listener& l : node->listeners) listens = listens || l.type == interned;
    if (!listens) continue;
    vm_.RunFromOutside([&] {
      const Value args[] = {Value::Str(interned)};
      const Value event = Value::Obj(vm_.ConstructClass(event_class, args));
      const Value dispatch_args[] = {event};
      vm_.CallPublic(Value::Obj(node), u"dispatchEvent", dispatch_args);
    });
  }
}

void StageEngine::FrameStarting() {
  // Movie time from the frames played, so that it does not drift from whole milliseconds.
  vm_.set_timer_ms(static_cast<double>(stage_.frames_played()) * 1000.0 / frame_rate_);
  frame_played_ = true;
  // What the timelines removed leaves the lists before enterFrame, with its events.
  DispatchRemovals(true);
  // The scripts of one step share one instruction budget, so that a movie with many runaway
  // listeners still plays its frames.
  vm_.RunFromOutside([&] {
    DispatchSoundCompletions(vm_);
    Broadcast(u"enterFrame");
  });
}

void StageEngine::DispatchRemovals(bool stepped) {
  // frames_left_ holds each timeline's frame as of the last FinishFrame. Only a frame step
  // (stepped true) uses it to replay removal events on the frame being left.
  std::vector<DisplayNode*> removed;
  if (DisplayNode* root = Display(vm_).root) CollectRemoved(root, removed);
  for (DisplayNode* node : removed) {
    // The timeline takes its objects away as it leaves the frame they were on: the removal
    // events see the parent still on that frame.
    player::DisplayObject* parent = node->parent ? StageObject(node->parent) : nullptr;
    const auto left =
        stepped && parent && parent->sprite ? frames_left_.find(parent->id) : frames_left_.end();
    // A timeline that loops back goes to its first frame before it removes.
    if (left == frames_left_.end() || left->second > parent->sprite->current_frame) {
      TimelineRemoved(node);
      continue;
    }
    const int before = left->second;
    const int now = std::exchange(parent->sprite->current_frame, before);
    const player::DisplayObjectId parent_id = parent->id;
    TimelineRemoved(node);
    // The handlers may have moved or removed the parent.
    parent = stage_.Find(parent_id);
    if (parent && parent->sprite && parent->sprite->current_frame == before)
      parent->sprite->current_frame = now;
  }
  // Cleared after a step so that a later go-to, which passes false, finds no stale frames.
  if (stepped) frames_left_.clear();
}

void StageEngine::RunFrameScript(DisplayNode* clip) {
  const player::DisplayObject* object = StageObject(clip);
  if (!object || !object->sprite) return;
  const int frame = object->sprite->current_frame;
  // scripted_frame keeps a frame's script from running twice when both Goto and FinishFrame reach
  // the same frame.
  if (frame == clip->scripted_frame) return;
  clip->scripted_frame = frame;
  const auto it = clip->frame_scripts.find(frame);
  if (it == clip->frame_scripts.end()) return;
  // The script value is copied before the call, so the call does not depend on the map entry
  // staying in place.
  const Value script = it->second;
  vm_.CallFromOutside(script, Value::Obj(clip), {});
}

void StageEngine::RunFrameScripts(DisplayNode* node) {
  RunFrameScript(node);
  // Runs the parent before its children. The list is copied, and a child that a script moved
  // elsewhere, or that has no stage object, is skipped.
  const std::vector<DisplayNode*> children = node->children;
  for (DisplayNode* child : children)
    if (child->parent == node && child->stage_id) RunFrameScripts(child);
}

void StageEngine::FrameConstructed() {
  vm_.RunFromOutside([&] { FinishFrame(); });
}

void StageEngine::FinishFrame() {
  LoadCodeThrough(stage_.current_frame());
  ConstructWaiting();
  // Queued stage scripts run twice: once after construction and once after the frame scripts.
  stage_.RunQueuedScripts();
  Broadcast(u"frameConstructed");
  if (DisplayNode* root = Display(vm_).root) RunFrameScripts(root);
  stage_.RunQueuedScripts();
  Broadcast(u"exitFrame");
  if (std::exchange(Display(vm_).render_requested, false)) Broadcast(u"render");
  frames_left_.clear();
  // Records each live timeline's frame, for DispatchRemovals at the next step.
  for (const auto& [id, node] : nodes_)
    if (const player::DisplayObject* object = stage_.Find(id); object && object->sprite && !object->removed)
      frames_left_[id] = object->sprite->current_frame;
  // Timers run only on frames that FrameStarting began; the flag is reset for the next frame.
  if (frame_played_) vm_.RunDueTimers();
  frame_played_ = false;
  // init and complete are sent once, after the first frame is finished.
  if (!root_announced_) {
    root_announced_ = true;
    if (DisplayNode* root = Display(vm_).root; root && root->loader_info) {
      auto* info = static_cast<DisplayNode*>(root->loader_info);
      DispatchSimpleEvent(vm_, info, u"init");
      DispatchSimpleEvent(vm_, info, u"complete");
    }
  }
}

void StageEngine::Goto(DisplayNode* clip, int frame, bool play) {
  player::DisplayObject* object = StageObject(clip);
  if (!object) return;
  stage_.SetPlaying(*object, play);
  stage_.GotoFrame(*object, frame);
  // false means removals fire at once, without rolling back the parent's frame.
  DispatchRemovals(false);
  stage_.RunQueuedScripts();
  ConstructWaiting();
  // A go-to from a script builds the frame and then runs the frame scripts that wait. From
  // SWF 10 it runs a frame's remaining steps at once: frameConstructed, those scripts and
  // exitFrame.
  const bool finishes_frame = movie_.header().version >= 10;
  if (finishes_frame) Broadcast(u"frameConstructed");
  // The target clip's script runs first; scripted_frame keeps the walk from the root from
  // repeating it.
  RunFrameScript(clip);
  if (DisplayNode* root = Display(vm_).root) RunFrameScripts(root);
  if (finishes_frame) Broadcast(u"exitFrame");
}

void StageEngine::SetPlaying(DisplayNode* clip, bool playing) {
  if (player::DisplayObject* object = StageObject(clip)) stage_.SetPlaying(*object, playing);
}

void StageEngine::CollectGarbage() {
  // Nothing is collected while a script is running. After the safe point, stage objects of
  // released nodes are discarded.
  if (vm_.running_script()) return;
  vm_.SafePoint();
  DropReleased();
}

void StageEngine::DropReleased() {
  std::vector<std::uint64_t> released;
  // Swapping empties the shared list before the walk, so ids released meanwhile wait for the next
  // collection.
  released.swap(*released_);
  for (std::uint64_t id : released) nodes_.erase(id);
  for (std::uint64_t id : released)
    if (player::DisplayObject* object = stage_.Find(id)) stage_.Discard(*object);
}

}  // namespace gleam::avm2
