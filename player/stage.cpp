#include "player/stage.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace gleam::player {
namespace {

void ApplyProperties(DisplayObject& object, const PlaceCommand& place) {
  if (place.matrix) object.matrix = *place.matrix;
  if (place.cxform) object.cxform = *place.cxform;
  if (place.ratio) object.ratio = *place.ratio;
  if (place.name) object.name = *place.name;
  if (place.clip_depth) object.clip_depth = *place.clip_depth;
  if (place.blend_mode) object.blend_mode = *place.blend_mode;
  if (place.visible) object.visible = *place.visible;
  if (place.filters) object.filters = *place.filters;
  if (place.cache_as_bitmap) object.cache_as_bitmap = *place.cache_as_bitmap;
  if (place.opaque_background) object.opaque_background = *place.opaque_background;
}

}  // namespace

Stage::Stage(const Movie& movie) : movie_(movie) {
  root_.timeline = &movie.root();
  ApplyFrame(root_, 0, 0);
  RunActions(root_, 0);
  for (auto& [depth, object] : root_.objects) object.fresh = false;
}

void Stage::StartSprite(DisplayObject& object, int nesting) {
  object.sprite.reset();
  const auto* sprite = object.character ? std::get_if<SpriteCharacter>(object.character) : nullptr;
  if (!sprite || nesting + 1 >= kMaxSpriteNesting) return;
  object.sprite = std::make_unique<SpriteInstance>();
  object.sprite->timeline = &sprite->timeline;
  ApplyFrame(*object.sprite, 0, nesting + 1);
  RunActions(*object.sprite, nesting + 1);
}

void Stage::ApplyFrame(SpriteInstance& instance, int frame, int nesting) {
  const Frame& commands = instance.timeline->frames[static_cast<std::size_t>(frame)];
  for (const FrameCommand& command : commands.commands) {
    if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
      instance.objects.erase(remove->depth);
      continue;
    }
    const auto& place = std::get<PlaceCommand>(command);
    auto existing = instance.objects.find(place.depth);
    if (!place.character) {
      if (existing != instance.objects.end()) ApplyProperties(existing->second, place);
      continue;
    }
    const Character* character = movie_.Find(*place.character);
    if (!character) {
      // An undefined character: a move still changes the object's properties.
      if (existing != instance.objects.end() && place.move) ApplyProperties(existing->second, place);
      continue;
    }
    if (existing != instance.objects.end() && place.move) {
      // Replace the character at the depth, keeping the properties the tag leaves out.
      DisplayObject& object = existing->second;
      ApplyProperties(object, place);
      if (object.character_id != *place.character) {
        object.id = ++last_id_;
        object.character_id = *place.character;
        object.character = character;
        object.placed_frame = frame;
        object.fresh = true;
        StartSprite(object, nesting);
      }
      continue;
    }
    if (existing == instance.objects.end() && live_objects_ >= kMaxLiveObjects) continue;
    if (existing != instance.objects.end()) instance.objects.erase(existing);
    auto [it, added] = instance.objects.try_emplace(place.depth, &live_objects_);
    DisplayObject& object = it->second;
    object.id = ++last_id_;
    object.character_id = *place.character;
    object.character = character;
    object.placed_frame = frame;
    object.fresh = true;
    ApplyProperties(object, place);
    StartSprite(object, nesting);
  }
}

void Stage::Seek(SpriteInstance& instance, int frame, int nesting) {
  if (frame == instance.current_frame) return;
  if (frame > instance.current_frame) {
    for (int f = instance.current_frame + 1; f <= frame; ++f) ApplyFrame(instance, f, nesting);
    instance.current_frame = frame;
    return;
  }
  Rebuild(instance, frame, nesting);
}

void Stage::Rebuild(SpriteInstance& instance, int frame, int nesting) {
  // Replay the frames into a fresh list whose sprites are not started yet, then carry over
  // the objects that stay placed (same character, same placing frame).
  SpriteInstance plan;
  plan.timeline = instance.timeline;
  for (int f = 0; f <= frame; ++f) {
    for (const FrameCommand& command : instance.timeline->frames[static_cast<std::size_t>(f)].commands) {
      if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
        plan.objects.erase(remove->depth);
        continue;
      }
      const auto& place = std::get<PlaceCommand>(command);
      auto existing = plan.objects.find(place.depth);
      const Character* character = place.character ? movie_.Find(*place.character) : nullptr;
      if (!place.character || !character) {
        if (existing != plan.objects.end() && (!place.character || place.move))
          ApplyProperties(existing->second, place);
        continue;
      }
      if (existing != plan.objects.end() && place.move) {
        ApplyProperties(existing->second, place);
        if (existing->second.character_id != *place.character) {
          existing->second.character_id = *place.character;
          existing->second.character = character;
          existing->second.placed_frame = f;
        }
        continue;
      }
      if (existing != plan.objects.end()) plan.objects.erase(existing);
      auto [it, added] = plan.objects.try_emplace(place.depth, &live_objects_);
      it->second.character_id = *place.character;
      it->second.character = character;
      it->second.placed_frame = f;
      ApplyProperties(it->second, place);
    }
  }
  for (auto& [depth, object] : plan.objects) {
    auto old = instance.objects.find(depth);
    if (old != instance.objects.end() && old->second.character_id == object.character_id &&
        old->second.placed_frame == object.placed_frame) {
      object.id = old->second.id;
      object.sprite = std::move(old->second.sprite);
      object.fresh = old->second.fresh;
    } else {
      object.id = ++last_id_;
      object.fresh = true;
      StartSprite(object, nesting);
    }
  }
  instance.objects = std::move(plan.objects);
  instance.current_frame = frame;
}

void Stage::Step(SpriteInstance& instance, int nesting) {
  for (auto& [depth, object] : instance.objects) object.fresh = false;
  const int count = static_cast<int>(instance.timeline->frames.size());
  if (count > 1 && instance.playing) {
    const int next = instance.current_frame + 1;
    if (next >= count)
      Rebuild(instance, 0, nesting);
    else
      Seek(instance, next, nesting);
    RunActions(instance, nesting);
  }
  for (auto& [depth, object] : instance.objects) {
    if (object.sprite && !object.fresh) Step(*object.sprite, nesting + 1);
  }
}

void Stage::GotoFrame(int frame) {
  frame = std::clamp(frame, 0, total_frames() - 1);
  Seek(root_, frame, 0);
}

void Stage::Advance() {
  Step(root_, 0);
}

}  // namespace gleam::player
