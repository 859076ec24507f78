/*
 * Keeps a movie's display list and plays its timelines. Stage owns the root clip, numbered level
 * roots and an off-list holder, and registry_ maps ids to registered objects. Advance and Seek
 * apply each frame's place and remove commands through ApplyCommands, queue frame actions and clip
 * events, and start new sprite children. RunQueuedScripts then runs the queued scripts by priority
 * and afterwards forgets what was detached. Removal happens in two steps: Detach marks a subtree
 * removed, queues its unload events and parks the map node in removed_, and ForgetRemoved later
 * unregisters and destroys it. The methods for scripts create, duplicate, move, load into and
 * remove clips through these same steps.
 */
#include "player/stage.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace gleam::player {
namespace {

// A runaway chain of go-tos (two frames sending the timeline to each other) ends here.
constexpr std::size_t kMaxScriptsPerRun = 100'000;

void ApplyProperties(DisplayObject& object, const PlaceCommand& place) {
  // Only the properties the tag carries change. Once a script has transformed the object, the
  // timeline no longer sets its matrix or colour transform.
  if (place.matrix && !object.transformed_by_script) object.matrix = *place.matrix;
  if (place.cxform && !object.transformed_by_script) object.cxform = *place.cxform;
  if (place.ratio) object.ratio = *place.ratio;
  if (place.name) object.name = *place.name;
  if (place.clip_depth) object.clip_depth = *place.clip_depth;
  if (place.blend_mode) object.blend_mode = *place.blend_mode;
  if (place.visible) object.visible = *place.visible;
  if (place.filters) object.filters = *place.filters;
  if (place.cache_as_bitmap) object.cache_as_bitmap = *place.cache_as_bitmap;
  if (place.opaque_background) object.opaque_background = *place.opaque_background;
  if (place.clip_actions) object.clip_actions = place.clip_actions;
}

const Timeline& EmptyTimeline() {
  // One empty frame, so that frames[0] exists for the off-list holder, new level roots and
  // unloaded clips.
  static const Timeline timeline = [] {
    Timeline made;
    made.frames.resize(1);
    return made;
  }();
  return timeline;
}

const Character& EmptyClip() {
  static const Character clip = SpriteCharacter{EmptyTimeline(), std::nullopt, nullptr};
  return clip;
}

// Objects scripts can name get an instance name when the timeline gives them none.
bool NamedByPlayer(const Character* character) {
  // Sprites and edit texts get an instance name when the timeline gives none.
  return std::holds_alternative<SpriteCharacter>(*character) ||
         std::holds_alternative<EditTextCharacter>(*character);
}

}  // namespace

bool DisplayObject::is_button() const {
  const auto* sprite = character ? std::get_if<SpriteCharacter>(character) : nullptr;
  return sprite && sprite->button;
}

// root_ takes the first id and is registered. off_list_ takes the next id but is never put in
// registry_, so Find and Advance never reach it.
Stage::Stage(const Movie& movie) : movie_(movie), root_(&live_objects_), off_list_(&live_objects_) {
  root_.id = ++last_id_;
  root_.sprite = std::make_unique<SpriteInstance>();
  root_.sprite->timeline = &movie.root();
  root_.sprite->movie = &movie;
  registry_[root_.id] = &root_;
  off_list_.id = ++last_id_;
  off_list_.sprite = std::make_unique<SpriteInstance>();
  off_list_.sprite->timeline = &EmptyTimeline();
}

Stage::~Stage() = default;

void Stage::SetScriptEngine(ScriptEngine* engine) {
  engine_ = engine;
}

// The engine hears of the root before frame 0 is applied. Frame 0's children start and its actions
// are queued, and the queue runs before FrameConstructed.
void Stage::Start() {
  if (engine_) engine_->DisplayObjectCreated(root_);
  std::vector<DisplayObject*> created;
  ApplyCommands(root_, 0, created);
  EnterFrame(root_, 0, created);
  RunQueuedScripts();
  if (engine_) engine_->FrameConstructed();
}

DisplayObject* Stage::Find(DisplayObjectId id) {
  const auto it = registry_.find(id);
  return it == registry_.end() ? nullptr : it->second;
}

DisplayObject* Stage::Level(int level) {
  if (level == 0) return &root_;
  const auto it = levels_.find(level);
  // A level that has been detached is not returned.
  return it == levels_.end() || it->second.removed ? nullptr : &it->second;
}

DisplayObject& Stage::LevelRoot(DisplayObject& object) {
  // The top ancestor, which is root_, a level root or off_list_.
  DisplayObject* top = &object;
  while (top->parent) top = top->parent;
  return *top;
}

const Movie& Stage::MovieOf(const DisplayObject& object) const {
  // The nearest clip, the object itself included, whose sprite names a movie decides the
  // dictionary. A clip loaded with another movie therefore resolves its children's character ids
  // there.
  for (const DisplayObject* o = &object; o; o = o->parent)
    if (o->sprite && o->sprite->movie) return *o->sprite->movie;
  return movie_;
}

int Stage::Nesting(const DisplayObject& object) const {
  int nesting = 0;
  // Counts ancestors but stops once past kMaxSpriteNesting, so the result is at most
  // kMaxSpriteNesting + 1.
  for (const DisplayObject* p = object.parent; p && nesting <= kMaxSpriteNesting; p = p->parent) ++nesting;
  return nesting;
}

// --- placing and removing ---

DisplayObject& Stage::Place(DisplayObject& parent, int depth, const Character* character,
                            std::uint16_t character_id) {
  auto& objects = parent.sprite->objects;
  // An object already at the depth is detached first, which queues its unload and moves its node
  // out of the map, so try_emplace then adds a fresh object.
  if (const auto existing = objects.find(depth); existing != objects.end()) Detach(existing->second);
  auto [it, added] = objects.try_emplace(depth, &live_objects_);
  DisplayObject& object = it->second;
  // Ids only grow, so a newer object has a larger id; Advance depends on this order. The caller
  // must still Register the object.
  object.id = ++last_id_;
  object.parent = &parent;
  object.depth = depth;
  object.character = character;
  object.character_id = character_id;
  return object;
}

void Stage::Register(DisplayObject& object) {
  if (object.name.empty() && object.character && NamedByPlayer(object.character))
    object.name = "instance" + std::to_string(++instance_names_);
  registry_[object.id] = &object;
  if (engine_) engine_->DisplayObjectCreated(object);
}

void Stage::Detach(DisplayObject& object) {
  // root_ is never detached, and detaching twice does nothing because removed is already set.
  if (&object == &root_ || object.removed) return;
  // Children first, then the object: their unload events run in that order.
  std::vector<DisplayObject*> stack{&object};
  std::vector<DisplayObject*> order;
  while (!stack.empty()) {
    DisplayObject* current = stack.back();
    stack.pop_back();
    order.push_back(current);
    if (current->sprite)
      for (auto& [depth, child] : current->sprite->objects) stack.push_back(&child);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    (*it)->removed = true;
    // Only clips with a sprite instance get an unload event, and only when an engine is set.
    if (engine_ && (*it)->sprite)
      Queue(kNormalPriority, {QueuedScript::Kind::kEvent, (*it)->id, {}, 0, kClipUnload});
  }
  // A parentless object is a level root. The node is extracted only if it is still this object,
  // and removed_ keeps it alive, so pointers to it stay valid until ForgetRemoved.
  auto& siblings = object.parent ? object.parent->sprite->objects : levels_;
  const auto it = siblings.find(object.depth);
  if (it != siblings.end() && &it->second == &object) removed_.push_back(siblings.extract(it));
}

void Stage::DetachChildren(DisplayObject& clip) {
  if (!clip.sprite) return;
  std::vector<DisplayObject*> children;
  // The pointers are gathered first because Detach extracts nodes from the map being walked.
  for (auto& [depth, child] : clip.sprite->objects) children.push_back(&child);
  for (DisplayObject* child : children) Detach(*child);
}

void Stage::Warn(const std::string& text) {
  if (trace_) trace_(text);
}

// Each node is destroyed at the end of its iteration, after Forget has unregistered its subtree.
void Stage::ForgetRemoved() {
  while (!removed_.empty()) {
    auto node = std::move(removed_.back());
    removed_.pop_back();
    Forget(node.mapped());
  }
}

void Stage::Forget(DisplayObject& object) {
  std::vector<DisplayObject*> stack{&object};
  while (!stack.empty()) {
    DisplayObject* current = stack.back();
    stack.pop_back();
    current->removed = true;
    // After the registry erase, scripts still queued for these ids find no target and are skipped.
    if (engine_) engine_->DisplayObjectRemoved(*current);
    registry_.erase(current->id);
    if (current->sprite)
      for (auto& [depth, child] : current->sprite->objects) stack.push_back(&child);
  }
}

// --- timelines ---

void Stage::ApplyCommands(DisplayObject& clip, int frame, std::vector<DisplayObject*>& created) {
  SpriteInstance& instance = *clip.sprite;
  const Frame& commands = instance.timeline->frames[static_cast<std::size_t>(frame)];
  for (const FrameCommand& command : commands.commands) {
    if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
      if (DisplayObject* object = AtDepth(clip, remove->depth)) Detach(*object);
      continue;
    }
    const auto& place = std::get<PlaceCommand>(command);
    DisplayObject* existing = AtDepth(clip, place.depth);
    // A tag without a character only modifies what already sits at the depth.
    if (!place.character) {
      if (existing) ApplyProperties(*existing, place);
      continue;
    }
    // The id is looked up in the dictionary of the movie that owns this clip.
    const Character* character = MovieOf(clip).Find(*place.character);
    if (!character) {
      // An undefined character: a move still changes the object's properties.
      if (existing && place.move) ApplyProperties(*existing, place);
      continue;
    }
    if (existing && place.move) {
      // Replace the character at the depth, keeping the properties the tag leaves out.
      ApplyProperties(*existing, place);
      // Moving in the same character keeps the object's state; a different one drops its children
      // and sprite instance.
      if (existing->character_id != *place.character) {
        DetachChildren(*existing);
        existing->character_id = *place.character;
        existing->character = character;
        existing->placed_frame = frame;
        existing->sprite.reset();
        // It goes into created so that EnterFrame starts it like a new child.
        created.push_back(existing);
      }
      continue;
    }
    if (existing) {
      // Flash Player leaves an occupied depth alone unless the tag moves what is there.
      Warn("Warning: Failed to place object at depth " + std::to_string(place.depth) + ".");
      continue;
    }
    // Above the live-object limit a placement is skipped without a warning.
    if (live_objects_ >= kMaxLiveObjects) continue;
    DisplayObject& object = Place(clip, place.depth, character, *place.character);
    object.placed_frame = frame;
    ApplyProperties(object, place);
    Register(object);
    created.push_back(&object);
  }
}

void Stage::EnterFrame(DisplayObject& clip, int frame, std::vector<DisplayObject*>& created,
                       bool run_actions) {
  if (listener_) listener_->FrameEntered(*clip.sprite);
  const Frame& entered = clip.sprite->timeline->frames[static_cast<std::size_t>(frame)];
  QueueInitActions(clip, entered);
  if (run_actions)
    for (const ActionBlock& block : entered.actions)
      Queue(kNormalPriority, {QueuedScript::Kind::kFrame, clip.id, block, 0, kClipLoad});
  const int nesting = Nesting(clip) + 1;
  for (DisplayObject* child : created)
    if (!child->removed) StartChild(*child, nesting);
}

void Stage::QueueInitActions(DisplayObject& clip, const Frame& frame) {
  const Movie* movie = &MovieOf(clip);
  const DisplayObjectId root = LevelRoot(clip).id;
  // Each (movie, sprite id) pair runs its init actions once per stage, with the level root as
  // target.
  for (const InitAction& init : frame.init_actions)
    if (init_actions_done_.insert({movie, init.sprite_id}).second)
      Queue(kInitPriority, {QueuedScript::Kind::kInit, root, init.actions, init.sprite_id, kClipLoad});
}

void Stage::StartChild(DisplayObject& child, int nesting) {
  const auto* sprite = child.character ? std::get_if<SpriteCharacter>(child.character) : nullptr;
  // Other characters, and sprites nested too deep, get no sprite instance and no timeline.
  if (!sprite || nesting >= kMaxSpriteNesting) return;
  child.sprite = std::make_unique<SpriteInstance>();
  child.sprite->timeline = &sprite->timeline;
  child.sprite->movie = child.parent ? &MovieOf(*child.parent) : &movie_;
  if (engine_) {
    // The initialize events of the clips a frame places run before any of them is constructed.
    Queue(kInitPriority, {QueuedScript::Kind::kEvent, child.id, {}, 0, kClipInitialize});
    Queue(kConstructPriority, {QueuedScript::Kind::kConstruct, child.id, {}, 0, kClipLoad});
  }
  // The child's own frame 0 is applied and entered before its load event is queued, so its
  // children's load events are queued ahead of its own.
  std::vector<DisplayObject*> created;
  ApplyCommands(child, 0, created);
  EnterFrame(child, 0, created);
  if (engine_ && !sprite->button)
    Queue(kNormalPriority, {QueuedScript::Kind::kEvent, child.id, {}, 0, kClipLoad});
}

void Stage::Seek(DisplayObject& clip, int frame) {
  SpriteInstance& instance = *clip.sprite;
  // For example, with 10 frames a go-to frame 15 lands on frame 9 with past_end set, so EnterFrame
  // queues none of frame 9's actions.
  const int count = static_cast<int>(instance.timeline->frames.size());
  // A go-to past the end goes to the last frame but runs none of its actions.
  const bool past_end = frame >= count;
  frame = std::clamp(frame, 0, count - 1);
  // A go-to the current frame does nothing, not even re-running the frame's actions.
  if (frame == instance.current_frame) return;
  std::vector<DisplayObject*> created;
  if (frame > instance.current_frame) {
    // The frames passed over place and remove, and what they place starts at once; only the
    // frame landed on runs its actions, after which its new children start.
    const int nesting = Nesting(clip) + 1;
    for (int f = instance.current_frame + 1; f < frame; ++f) {
      std::vector<DisplayObject*> passed;
      ApplyCommands(clip, f, passed);
      // Frames passed over still queue their init actions.
      QueueInitActions(clip, instance.timeline->frames[static_cast<std::size_t>(f)]);
      for (DisplayObject* child : passed)
        if (!child->removed) StartChild(*child, nesting);
    }
    ApplyCommands(clip, frame, created);
  } else {
    Rewind(clip, frame, created);
  }
  instance.current_frame = frame;
  EnterFrame(clip, frame, created, !past_end);
}

void Stage::Rewind(DisplayObject& clip, int frame, std::vector<DisplayObject*>& created) {
  // Replay the placements up to `frame`: which character is at each timeline depth, placed
  // by which frame, and the commands that set its properties since.
  struct Planned {
    std::uint16_t character_id = 0;
    const Character* character = nullptr;
    int placed_frame = 0;
    std::vector<const PlaceCommand*> commands;
  };
  // Keyed by depth, so new objects are placed in depth order.
  std::map<int, Planned> plan;
  const Timeline& timeline = *clip.sprite->timeline;
  const Movie& dictionary = MovieOf(clip);
  for (int f = 0; f <= frame; ++f) {
    for (const FrameCommand& command : timeline.frames[static_cast<std::size_t>(f)].commands) {
      if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
        plan.erase(remove->depth);
        continue;
      }
      const auto& place = std::get<PlaceCommand>(command);
      auto existing = plan.find(place.depth);
      const Character* character = place.character ? dictionary.Find(*place.character) : nullptr;
      // As in ApplyCommands, an unknown character counts only as a move, and a tag without a
      // character only as a modify.
      if (!place.character || !character) {
        if (existing != plan.end() && (!place.character || place.move))
          existing->second.commands.push_back(&place);
        continue;
      }
      if (existing != plan.end() && place.move) {
        existing->second.commands.push_back(&place);
        // A different character counts as a new placement at frame f. The same character keeps the
        // earlier placed_frame, so the existing object survives the rewind.
        if (existing->second.character_id != *place.character) {
          existing->second.character_id = *place.character;
          existing->second.character = character;
          existing->second.placed_frame = f;
        }
        continue;
      }
      if (existing != plan.end()) continue;  // an occupied depth: ignored, as when playing
      plan[place.depth] = Planned{*place.character, character, f, {&place}};
    }
  }
  // Objects at timeline depths that are not on the target frame go, script-made ones too;
  // those that stay keep their state. What is at script depths stays.
  std::vector<DisplayObject*> leaving;
  for (auto& [depth, object] : clip.sprite->objects) {
    // Depths from kScriptDepthOffset up are outside the plan.
    if (depth >= kScriptDepthOffset) continue;
    const auto planned = plan.find(depth);
    // An object stays only when its character and placing frame match the plan. One placed at
    // frame 2 and never removed survives a rewind to frame 5, but leaves on a rewind to frame 1.
    if (planned == plan.end() || planned->second.character_id != object.character_id ||
        planned->second.placed_frame != object.placed_frame) {
      leaving.push_back(&object);
    } else {
      // The object shows as the target frame places it, from its placement on.
      object.matrix = Matrix{};
      object.cxform = ColorTransform{};
      object.ratio = 0;
      for (const PlaceCommand* place : planned->second.commands) ApplyProperties(object, *place);
      plan.erase(planned);
    }
  }
  // Detached after the loop because Detach extracts from the map being walked.
  for (DisplayObject* object : leaving) Detach(*object);
  // The plan entries left over are depths with nothing fit to keep, so each gets a new object.
  for (auto& [depth, planned] : plan) {
    if (live_objects_ >= kMaxLiveObjects) break;
    DisplayObject& object = Place(clip, depth, planned.character, planned.character_id);
    object.placed_frame = planned.placed_frame;
    for (const PlaceCommand* place : planned.commands) ApplyProperties(object, *place);
    Register(object);
    created.push_back(&object);
  }
}

void Stage::GotoFrame(int frame) {
  Seek(root_, frame);
  RunQueuedScripts();
  if (engine_) engine_->FrameConstructed();
}

void Stage::Advance() {
  ++frames_played_;
  // The engine chooses whether FrameStarting and its scripts come before the playheads move or
  // after.
  const bool late_start = engine_ && engine_->EntersFrameAfterPlayheads();
  if (engine_ && !late_start) {
    engine_->FrameStarting();
    RunQueuedScripts();
  }
  // Youngest first; objects made during this frame wait for the next one.
  std::vector<DisplayObjectId> order;
  order.reserve(registry_.size());
  // The ids are taken before any seek, so objects made during the loop are not in it. Each id is
  // looked up again because an earlier seek may have removed it.
  for (auto it = registry_.rbegin(); it != registry_.rend(); ++it)
    if (it->second->sprite) order.push_back(it->first);
  for (DisplayObjectId id : order) {
    DisplayObject* clip = Find(id);
    // Only objects under root_ count; off-list objects and detached ones are skipped.
    if (!clip || clip->removed || !clip->sprite || !OnDisplayList(*clip)) continue;
    if (engine_ && !clip->is_button())
      Queue(kNormalPriority, {QueuedScript::Kind::kEvent, id, {}, 0, kClipEnterFrame});
    SpriteInstance& instance = *clip->sprite;
    const int count = static_cast<int>(instance.timeline->frames.size());
    // Only frames already loaded can be entered. With 10 frames, 4 loaded and the clip on frame 3,
    // it returns to frame 0 if the timeline loops and otherwise stays.
    const int loaded =
        static_cast<int>(std::min(instance.timeline->loaded_frames, instance.timeline->frames.size()));
    // The enter-frame event is queued for stopped clips too, but they do not move.
    if (!instance.playing || count <= 1) continue;
    if (instance.current_frame + 1 < loaded)
      Seek(*clip, instance.current_frame + 1);
    else if (instance.timeline->loops)
      Seek(*clip, 0);
  }
  if (late_start) engine_->FrameStarting();
  RunQueuedScripts();
  if (engine_) engine_->FrameConstructed();
}

// --- what scripts do ---

DisplayObject* Stage::AtDepth(DisplayObject& parent, int depth) {
  if (!parent.sprite) return nullptr;
  const auto it = parent.sprite->objects.find(depth);
  return it == parent.sprite->objects.end() ? nullptr : &it->second;
}

DisplayObject* Stage::FindChild(DisplayObject& parent, std::string_view name, bool case_sensitive) {
  if (!parent.sprite) return nullptr;
  // Case folding covers only ASCII letters. The first match in depth order wins.
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (auto& [depth, child] : parent.sprite->objects) {
    if (child.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = case_sensitive ? child.name[i] == name[i] : fold(child.name[i]) == fold(name[i]);
    if (same) return &child;
  }
  return nullptr;
}

void Stage::GotoFrame(DisplayObject& clip, int frame) {
  if (clip.sprite && !clip.removed) Seek(clip, frame);
}

void Stage::SetPlaying(DisplayObject& clip, bool playing) {
  if (clip.sprite) clip.sprite->playing = playing;
}

int Stage::FindLabel(const DisplayObject& clip, std::string_view label) const {
  // Always case-insensitive, ASCII only; returns the first frame carrying the label, or -1 when
  // none does or the object has no timeline.
  if (!clip.sprite) return -1;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto& frames = clip.sprite->timeline->frames;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    for (const std::string& name : frames[f].labels) {
      if (name.size() != label.size()) continue;
      if (std::equal(name.begin(), name.end(), label.begin(),
                     [&](char a, char b) { return fold(a) == fold(b); }))
        return static_cast<int>(f);
    }
  }
  return -1;
}

DisplayObject* Stage::CreateObject(DisplayObject& parent, std::uint16_t character_id, int depth,
                                   std::string name, const Character* character_override) {
  if (!parent.sprite || parent.removed || live_objects_ >= kMaxLiveObjects) return nullptr;
  // An override comes first; id 0 gives an empty clip; otherwise the id is looked up in the
  // parent's movie.
  const Character* character = character_override  ? character_override
                               : character_id == 0 ? &EmptyClip()
                                                   : MovieOf(parent).Find(character_id);
  if (!character) return nullptr;
  DisplayObject& object = Place(parent, depth, character, character_id);
  object.name = std::move(name);
  object.placed_by_script = true;
  Register(object);
  std::vector<DisplayObject*> created{&object};
  // Constructed at once rather than from the queue, then its first frame as on the timeline.
  const auto* sprite = std::get_if<SpriteCharacter>(character);
  const int nesting = Nesting(object);
  if (sprite && nesting < kMaxSpriteNesting) {
    object.sprite = std::make_unique<SpriteInstance>();
    object.sprite->timeline = &sprite->timeline;
    object.sprite->movie = &MovieOf(parent);
    // The engine constructs the clip at once. If the constructor removes the object, nullptr is
    // returned; if it drops the sprite, the object is returned without its frame 0.
    if (engine_) engine_->ConstructObject(object);
    if (object.removed || !object.sprite) return object.removed ? nullptr : &object;
    std::vector<DisplayObject*> children;
    ApplyCommands(object, 0, children);
    EnterFrame(object, 0, children);
    if (engine_ && !sprite->button)
      Queue(kNormalPriority, {QueuedScript::Kind::kEvent, object.id, {}, 0, kClipLoad});
  }
  return &object;
}

DisplayObject* Stage::Duplicate(DisplayObject& source, std::string name, int depth) {
  if (!source.parent || source.removed) return nullptr;
  // The source's properties are read before the new object may replace it at `depth`.
  const Matrix matrix = source.matrix;
  const ColorTransform cxform = source.cxform;
  const std::uint16_t ratio = source.ratio;
  const bool visible = source.visible;
  const std::uint8_t blend_mode = source.blend_mode;
  const std::vector<Filter> filters = source.filters;
  const std::shared_ptr<const ClipActions> clip_actions = source.clip_actions;
  const std::unique_ptr<Drawing> drawing =
      source.drawing ? std::make_unique<Drawing>(*source.drawing) : nullptr;
  // A character of the source's own goes with it: the copy gets a copy.
  std::unique_ptr<Character> own =
      source.own_character ? std::make_unique<Character>(*source.own_character) : nullptr;
  // The copy's own character is passed as the override and then handed to the copy, so the
  // character pointer stays valid.
  DisplayObject* copy = CreateObject(*source.parent, source.character_id, depth, std::move(name),
                                     own ? own.get() : source.character);
  if (!copy) return nullptr;
  if (own) copy->own_character = std::move(own);
  if (drawing) copy->drawing = std::make_unique<Drawing>(*drawing);
  copy->matrix = matrix;
  copy->cxform = cxform;
  copy->ratio = ratio;
  copy->visible = visible;
  copy->blend_mode = blend_mode;
  copy->filters = filters;
  copy->clip_actions = clip_actions;
  return copy;
}

EditTextCharacter* Stage::OwnEditText(DisplayObject& object) {
  const auto* edit = object.character ? std::get_if<EditTextCharacter>(object.character) : nullptr;
  if (!edit) return nullptr;
  // Copy on first write: the shared dictionary character is cloned into own_character, so edits
  // reach only this object. Later calls reuse the clone.
  if (!object.own_character || object.character != object.own_character.get()) {
    object.own_character = std::make_unique<Character>(*edit);
    object.character = object.own_character.get();
  }
  return std::get_if<EditTextCharacter>(object.own_character.get());
}

void Stage::Remove(DisplayObject& object) {
  Detach(object);
}

// --- loaded movies ---

bool Stage::Admit(const std::shared_ptr<const Movie>& movie) {
  if (!movie || loaded_movies_.size() >= kMaxLoadedMovies) return false;
  // A movie without a byte buffer counts as 0 bytes. Admitted movies are held in loaded_movies_,
  // which keeps the timelines that point into them valid.
  const std::size_t bytes = movie->bytes() ? movie->bytes()->size() : 0;
  if (loaded_bytes_ + bytes > kMaxLoadedMovieBytes) return false;
  loaded_bytes_ += bytes;
  loaded_movies_.push_back(movie);
  return true;
}

// Requires a sprite instance. The clip drops its children and drawing and restarts playing at
// frame 0 of the movie's root timeline.
void Stage::ShowMovie(DisplayObject& clip, const Movie& movie) {
  DetachChildren(clip);
  clip.drawing.reset();
  clip.sprite->timeline = &movie.root();
  clip.sprite->movie = &movie;
  clip.sprite->current_frame = 0;
  clip.sprite->playing = true;
  std::vector<DisplayObject*> created;
  ApplyCommands(clip, 0, created);
  EnterFrame(clip, 0, created);
}

bool Stage::LoadMovie(DisplayObject& clip, std::shared_ptr<const Movie> movie) {
  // Returns false without changing the clip when the clip can't take a movie or a limit is
  // reached.
  if (!clip.sprite || clip.removed || Nesting(clip) >= kMaxSpriteNesting || !Admit(movie)) return false;
  ShowMovie(clip, *movie);
  return true;
}

DisplayObject* Stage::LoadLevel(int level, std::shared_ptr<const Movie> movie) {
  if (level < 0 || level > kMaxLevel || live_objects_ >= kMaxLiveObjects || !Admit(movie)) return nullptr;
  // Level 0 replaces root_'s contents in place. Other levels detach any existing root and build a
  // fresh, parentless one registered under a new id.
  if (level == 0) {
    ShowMovie(root_, *movie);
    return &root_;
  }
  if (const auto it = levels_.find(level); it != levels_.end()) Detach(it->second);
  auto [it, added] = levels_.try_emplace(level, &live_objects_);
  DisplayObject& root = it->second;
  root.id = ++last_id_;
  root.depth = level;
  root.sprite = std::make_unique<SpriteInstance>();
  root.sprite->timeline = &EmptyTimeline();
  registry_[root.id] = &root;
  if (engine_) engine_->DisplayObjectCreated(root);
  ShowMovie(root, *movie);
  return &root;
}

void Stage::UnloadMovie(DisplayObject& clip) {
  if (clip.removed || !clip.sprite) return;
  // A level root other than root_ is detached outright. Other clips keep their object but show an
  // empty timeline, while their movie pointer still names the old movie for MovieOf.
  if (!clip.parent && &clip != &root_) {
    Detach(clip);
    return;
  }
  DetachChildren(clip);
  clip.drawing.reset();
  clip.sprite->timeline = &EmptyTimeline();
  clip.sprite->current_frame = 0;
}

void Stage::SwapDepths(DisplayObject& object, int depth) {
  if (!object.parent || object.removed || object.depth == depth) return;
  auto& siblings = object.parent->sprite->objects;
  // Both nodes are extracted, rekeyed and reinserted, so the two objects keep their addresses.
  // With nothing at the target depth the object simply moves.
  auto mine = siblings.extract(object.depth);
  if (mine.empty()) return;
  const int old_depth = object.depth;
  if (auto other = siblings.extract(depth); !other.empty()) {
    other.key() = old_depth;
    other.mapped().depth = old_depth;
    siblings.insert(std::move(other));
  }
  mine.key() = depth;
  mine.mapped().depth = depth;
  siblings.insert(std::move(mine));
}

// --- objects off the display list ---

DisplayObject* Stage::CreateOffList(std::uint16_t character_id, const Character* character_override) {
  // Each off-list object gets the next depth under off_list_, so depths never collide there.
  return CreateObject(off_list_, character_id, ++off_list_depth_, std::string(), character_override);
}

int Stage::NestedHeight(const DisplayObject& object) const {
  // Returns the depth of the deepest descendant, giving up once past kMaxSpriteNesting.
  int height = 0;
  std::vector<std::pair<const DisplayObject*, int>> stack{{&object, 0}};
  while (!stack.empty() && height <= kMaxSpriteNesting) {
    const auto [current, level] = stack.back();
    stack.pop_back();
    height = std::max(height, level);
    if (current->sprite)
      for (const auto& [depth, child] : current->sprite->objects) stack.emplace_back(&child, level + 1);
  }
  return height;
}

bool Stage::Move(DisplayObject& object, DisplayObject* parent, int depth) {
  DisplayObject& target = parent ? *parent : off_list_;
  // An off-list move uses a new depth, which is used up even if the move is refused.
  if (!parent) depth = ++off_list_depth_;
  if (!object.parent || object.removed || !target.sprite || target.removed) return false;
  // Refuses a target that is the object itself or one of its descendants, which would make a
  // cycle.
  for (const DisplayObject* p = &target; p; p = p->parent)
    if (p == &object) return false;
  if (target.sprite->objects.count(depth)) return false;
  // The new ancestor count plus the subtree's height must stay within the limit. For example, a
  // target nested 3 deep and an object of height 2 give 3 + 1 + 2 = 6.
  if (Nesting(target) + 1 + NestedHeight(object) > kMaxSpriteNesting) return false;
  auto& siblings = object.parent->sprite->objects;
  const auto it = siblings.find(object.depth);
  if (it == siblings.end() || &it->second != &object) return false;
  auto node = siblings.extract(it);
  node.key() = depth;
  object.depth = depth;
  object.parent = &target;
  target.sprite->objects.insert(std::move(node));
  return true;
}

bool Stage::OnDisplayList(const DisplayObject& object) const {
  const DisplayObject* top = &object;
  while (top->parent) top = top->parent;
  return top == &root_;
}

void Stage::Discard(DisplayObject& object) {
  // Only direct children of off_list_ are discarded. They are forgotten at once, with no unload
  // events.
  if (object.parent != &off_list_) return;
  auto node = off_list_.sprite->objects.extract(object.depth);
  if (node.empty()) return;
  Forget(node.mapped());
}

// --- the script queue ---

void Stage::Queue(Priority priority, QueuedScript script) {
  queue_[priority].push_back(std::move(script));
}

void Stage::RunQueuedScripts() {
  // A nested call returns at once; scripts queued by running scripts are picked up by the loop
  // already running.
  if (running_ > 0) return;
  ++running_;
  RunQueue();
  --running_;
  // Detached objects are destroyed only after the queue is empty, so their unload events can still
  // find them.
  ForgetRemoved();
  if (engine_) engine_->CollectGarbage();
}

void Stage::RunQueue() {
  std::size_t ran = 0;
  for (;;) {
    // Each step rescans from the last level of queue_, so a script queued there during the run
    // goes ahead of any remaining lower-level scripts.
    auto level = std::find_if(queue_.rbegin(), queue_.rend(), [](const auto& q) { return !q.empty(); });
    if (level == queue_.rend()) return;
    const QueuedScript script = std::move(level->front());
    level->pop_front();
    if (++ran > kMaxScriptsPerRun) {
      // Past the cap everything still queued is dropped.
      for (auto& q : queue_) q.clear();
      return;
    }
    RunScript(script);
  }
}

void Stage::RunScript(const QueuedScript& script) {
  DisplayObject* target = Find(script.target);
  // Targets already forgotten are skipped.
  if (!target) return;
  switch (script.kind) {
    case QueuedScript::Kind::kInit:
      if (engine_) engine_->RunInitActions(*target, script.sprite_id, script.block);
      break;
    case QueuedScript::Kind::kConstruct:
      if (engine_ && !target->removed) engine_->ConstructObject(*target);
      break;
    case QueuedScript::Kind::kFrame:
      if (target->removed) break;
      if (engine_)
        engine_->RunFrameActions(*target, script.block);
      else
        RunTimelineControls(*target, script.block);
      break;
    case QueuedScript::Kind::kEvent:
      // Unload events are dispatched to removed targets, since Detach marks them removed before
      // the events run.
      if (engine_ && (!target->removed || script.event == kClipUnload))
        engine_->DispatchClipEvent(*target, script.event);
      break;
  }
}

}  // namespace gleam::player
