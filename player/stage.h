#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "player/movie.h"
#include "player/script_engine.h"

namespace gleam::player {

struct SpriteInstance;

// Names a display object for as long as the stage lives; ids are never reused.
using DisplayObjectId = std::uint64_t;

// Counts live display objects so that hostile movies (sprites placing themselves, many
// objects per frame) stay bounded.
class LiveToken {
 public:
  explicit LiveToken(std::size_t* counter) : counter_(counter) { ++*counter_; }
  LiveToken(LiveToken&& other) noexcept : counter_(other.counter_) { other.counter_ = nullptr; }
  LiveToken& operator=(LiveToken&& other) noexcept {
    if (this != &other) {
      Release();
      counter_ = other.counter_;
      other.counter_ = nullptr;
    }
    return *this;
  }
  ~LiveToken() { Release(); }

 private:
  void Release() {
    if (counter_) --*counter_;
    counter_ = nullptr;
  }
  std::size_t* counter_;
};

// One entry of a display list: a placed character with its properties; sprites carry their
// own timeline state.
struct DisplayObject {
  explicit DisplayObject(std::size_t* counter) : token(counter) {}

  DisplayObjectId id = 0;
  std::uint16_t character_id = 0;
  const Character* character = nullptr;
  Matrix matrix;
  ColorTransform cxform;
  std::uint16_t ratio = 0;
  std::string name;
  std::uint16_t clip_depth = 0;  // > 0: this object masks the depths above it up to clip_depth
  std::uint8_t blend_mode = 0;
  bool visible = true;
  bool cache_as_bitmap = false;
  std::optional<Rgba> opaque_background;  // fills the object's bounds behind it
  std::vector<Filter> filters;
  int placed_frame = -1;  // the frame of the parent timeline whose PlaceObject created it
  bool fresh = false;     // created during the current tick: it starts advancing at the next one
  std::unique_ptr<SpriteInstance> sprite;
  LiveToken token;
};

// A running timeline: the root or a placed sprite.
struct SpriteInstance {
  const Timeline* timeline = nullptr;
  int current_frame = 0;
  bool playing = true;  // cleared by a stop action; the timeline then holds its frame
  std::map<std::uint16_t, DisplayObject> objects;  // by depth; drawn in ascending order
};

inline constexpr int kMaxSpriteNesting = 32;
inline constexpr std::size_t kMaxLiveObjects = 100'000;

// The timeline state of a movie: the root display list and every sprite inside it.
class Stage {
 public:
  explicit Stage(const Movie& movie);

  int current_frame() const { return root_.current_frame; }
  int total_frames() const { return static_cast<int>(root_.timeline->frames.size()); }
  const SpriteInstance& root() const { return root_; }
  const Movie& movie() const { return movie_; }
  std::size_t live_objects() const { return live_objects_; }

  // Shows root frame `frame` (clamped): forward by applying the frames in between, backward
  // by rebuilding the list for that frame, keeping the objects (and sprite states) that
  // stay placed and starting newly placed sprites at their first frame. Sprites do not
  // advance.
  void GotoFrame(int frame);
  // One tick of playing: the root and every sprite placed before this tick advance one
  // frame; timelines loop at their end.
  void Advance();

 private:
  void ApplyFrame(SpriteInstance& instance, int frame, int nesting);
  void Seek(SpriteInstance& instance, int frame, int nesting);
  void Rebuild(SpriteInstance& instance, int frame, int nesting);
  void Step(SpriteInstance& instance, int nesting);
  void StartSprite(DisplayObject& object, int nesting);
  // Runs the frame actions of the frame the instance has just entered.
  void RunActions(SpriteInstance& instance, int nesting);

  const Movie& movie_;
  std::size_t live_objects_ = 0;
  DisplayObjectId last_id_ = 0;
  SpriteInstance root_;
};

}  // namespace gleam::player
