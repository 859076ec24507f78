#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/drawing.h"
#include "player/movie.h"
#include "player/script_engine.h"
#include "player/script_sounds.h"

namespace gleam::player {

struct SpriteInstance;
class BitmapData;

// Names a display object for as long as the stage lives; ids are never reused, and a larger
// id means a younger object.
using DisplayObjectId = std::uint64_t;

// Depths as scripts see them are tag depths minus this: the timeline places at negative
// script depths, scripts create objects from 0 up.
inline constexpr int kScriptDepthOffset = 16384;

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

// A matrix split into the parts scripts set: scales (percent), rotation and skew (degrees).
struct TransformParts {
  Matrix matrix;
  double x_scale = 100, y_scale = 100, rotation = 0, skew = 0;
};

// One entry of a display list: a placed character with its properties; sprites carry their
// own timeline state. An object stays at one address from its creation to its removal.
struct DisplayObject {
  explicit DisplayObject(std::size_t* counter) : token(counter) {}

  DisplayObjectId id = 0;
  DisplayObject* parent = nullptr;  // null for the root
  int depth = 0;                    // tag depth; scripts see depth - kScriptDepthOffset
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
  std::shared_ptr<const ClipActions> clip_actions;
  int placed_frame = -1;               // the frame of the parent timeline whose PlaceObject created it
  bool placed_by_script = false;       // attachMovie and the like: the parent's timeline leaves it alone
  bool removed = false;                // off the display list, waiting for its unload event to run
  bool transformed_by_script = false;  // the timeline no longer moves, scales or tints it
  std::unique_ptr<SpriteInstance> sprite;
  // The object's own copy of its character, when scripts changed it (a text field's text) or
  // made it (createTextField); `character` then points here.
  std::unique_ptr<Character> own_character;
  // What scripts drew into the clip, beneath its children.
  std::unique_ptr<Drawing> drawing;
  // A bitmap a script shows in the object (a Bitmap's BitmapData), beneath its drawing; one
  // pixel is 20 twips. Shared with the script object, whose later changes show.
  std::shared_ptr<BitmapData> bitmap;
  bool bitmap_smoothing = false;
  // Scale, rotation and skew as scripts see them, kept apart from the matrix so that a
  // negative scale survives; valid while the matrix is still `transform_parts->matrix`.
  std::optional<TransformParts> transform_parts;
  LiveToken token;

  // The depth scripts see.
  int script_depth() const { return depth - kScriptDepthOffset; }
  bool is_button() const;
};

// A running timeline: the root or a placed sprite.
struct SpriteInstance {
  const Timeline* timeline = nullptr;
  // The movie whose dictionary the timeline's characters come from: the stage's own, or a
  // movie loaded into the clip or level.
  const Movie* movie = nullptr;
  int current_frame = 0;
  bool playing = true;                   // cleared by a stop action; the timeline then holds its frame
  std::map<int, DisplayObject> objects;  // by depth; drawn in ascending order
};

inline constexpr int kMaxSpriteNesting = 32;
inline constexpr std::size_t kMaxLiveObjects = 100'000;

// Told of each frame a timeline enters (where the frame's sounds start).
class FrameListener {
 public:
  virtual ~FrameListener() = default;
  virtual void FrameEntered(const SpriteInstance& instance) = 0;
};

// The display list of a movie and its timelines, run in Flash Player's order for ActionScript
// 1 and 2: each frame every clip, youngest first, gets its enterFrame event and advances its
// timeline; the scripts this queues (frame actions, events) run after that, in queue order,
// init actions and constructions first. A go-to applies at once and queues the scripts of
// the frame it lands on. Without a script engine the frame actions still stop, play and go to.
class Stage {
 public:
  explicit Stage(const Movie& movie);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // The engine that runs the movie's scripts; set before Start. Null: frame actions run as
  // timeline controls only (stop, play, the go-to actions).
  void SetScriptEngine(ScriptEngine* engine);
  // Where the player's own warnings go, as Flash Player's log has them (a placement on an
  // occupied depth); they join the trace output.
  void SetTraceOutput(std::function<void(std::string_view)> trace) { trace_ = std::move(trace); }
  // Builds the first frame and runs its scripts: the frame as shown on load.
  void Start();

  int current_frame() const { return root_.sprite->current_frame; }
  int total_frames() const { return static_cast<int>(root_.sprite->timeline->frames.size()); }
  const SpriteInstance& root() const { return *root_.sprite; }
  DisplayObject& root_object() { return root_; }
  // The roots of the levels above _level0 (loadMovieNum), by level number; drawn in that
  // order over _level0. Their `parent` is null and their `depth` the level number.
  const std::map<int, DisplayObject>& levels() const { return levels_; }
  // _levelN's root (0: the stage's root), or null when nothing is loaded there.
  DisplayObject* Level(int level);
  // The root of the level that holds `object`.
  static DisplayObject& LevelRoot(DisplayObject& object);
  // The movie whose characters `clip`'s timeline places (the stage's own for objects
  // without a timeline of their own come from their parent's).
  const Movie& MovieOf(const DisplayObject& object) const;
  const Movie& movie() const { return movie_; }
  std::size_t live_objects() const { return live_objects_; }
  // Frames played since the start (the first frame counts 0): the movie's clock.
  std::int64_t frames_played() const { return frames_played_; }
  void SetFrameListener(FrameListener* listener) { listener_ = listener; }
  // The sounds scripts start, by movie time.
  ScriptSounds& script_sounds() { return script_sounds_; }

  // Shows root frame `frame` (clamped) as a go-to from outside the movie: the timeline goes
  // there (forward by applying the frames in between, backward by rebuilding) and the
  // frame's scripts run. The playing state is kept.
  void GotoFrame(int frame);
  // One frame of playing: see the class comment.
  void Advance();

  // --- what scripts do to the display list ---
  DisplayObject* Find(DisplayObjectId id);
  // The child of `parent` at tag depth `depth`, or null.
  DisplayObject* AtDepth(DisplayObject& parent, int depth);
  // The first child of `parent` named `name` (ASCII case folded unless `case_sensitive`).
  DisplayObject* FindChild(DisplayObject& parent, std::string_view name, bool case_sensitive);
  // Moves `clip`'s timeline to `frame` (0-based, clamped); the scripts of that frame are queued.
  void GotoFrame(DisplayObject& clip, int frame);
  void SetPlaying(DisplayObject& clip, bool playing);
  // The frame labelled `label` (ASCII case folded) in `clip`'s timeline, or -1.
  int FindLabel(const DisplayObject& clip, std::string_view label) const;
  // A new object of character `character_id` (0: an empty clip) at tag depth `depth` of
  // `parent`, replacing what is there; constructed at once, its first frame's scripts queued.
  // Null when `parent` is no clip, the character is unknown or limits are reached.
  DisplayObject* CreateObject(DisplayObject& parent, std::uint16_t character_id, int depth, std::string name,
                              const Character* character_override = nullptr);
  // A copy of `source` (character, properties, clip actions) beside it at `depth`.
  DisplayObject* Duplicate(DisplayObject& source, std::string name, int depth);
  // The object's edit text, made its own so that scripts may change it; null for other kinds.
  static EditTextCharacter* OwnEditText(DisplayObject& object);
  // Takes `object` off the display list; its unload event runs from the queue.
  void Remove(DisplayObject& object);
  // --- loaded movies ---
  // Replaces what `clip` shows with `movie`'s root timeline (loadMovie): its children and
  // drawing go, its place and properties stay, and the new timeline's first frame is built
  // with its scripts queued. The stage keeps the movie until it ends. False (nothing
  // changes) when `clip` has no timeline or limits are reached.
  bool LoadMovie(DisplayObject& clip, std::shared_ptr<const Movie> movie);
  // Puts `movie` on level `level` (0 replaces the stage's own movie): a new root whose first
  // frame is built with its scripts queued. Null when the level number or limits forbid it.
  DisplayObject* LoadLevel(int level, std::shared_ptr<const Movie> movie);
  // unloadMovie: `clip`'s children and drawing go (they get their unload events) and it
  // shows an empty timeline; a level above 0 leaves the stage altogether.
  void UnloadMovie(DisplayObject& clip);
  // Puts `object` at tag depth `depth` of its parent, moving what is there to its old depth.
  void SwapDepths(DisplayObject& object, int depth);
  // Runs the queued scripts unless they are already running (a script's own call).
  void RunQueuedScripts();

  // --- objects scripts make before they put them on a display list (ActionScript 3) ---
  // A new object of character `character_id` (0: an empty clip) kept off the display list:
  // no frame plays it and nothing draws it until Move puts it in a clip. Constructed at once.
  DisplayObject* CreateOffList(std::uint16_t character_id, const Character* character_override = nullptr);
  // Moves `object` with its children to tag depth `depth` of `parent`, or off the display list
  // when `parent` is null. False (nothing moves) when the depth is taken, `parent` is no clip,
  // is `object` or one of its children, or the move would nest clips beyond the limit.
  bool Move(DisplayObject& object, DisplayObject* parent, int depth);
  // Whether `object` is on the display list (the root is among its ancestors).
  bool OnDisplayList(const DisplayObject& object) const;
  // Drops an object that is off the display list, with its children, for good.
  void Discard(DisplayObject& object);

 private:
  struct QueuedScript {
    enum class Kind { kInit, kConstruct, kFrame, kEvent } kind = Kind::kFrame;
    DisplayObjectId target = 0;
    ActionBlock block;
    std::uint16_t sprite_id = 0;
    ClipEvent event = kClipLoad;
  };
  enum Priority { kNormalPriority, kConstructPriority, kInitPriority, kPriorityCount };

  void Queue(Priority priority, QueuedScript script);
  void RunQueue();
  void RunScript(const QueuedScript& script);
  void RunTimelineControls(DisplayObject& clip, const ActionBlock& block);

  DisplayObject& Place(DisplayObject& parent, int depth, const Character* character,
                       std::uint16_t character_id);
  void Register(DisplayObject& object);
  void ApplyCommands(DisplayObject& clip, int frame, std::vector<DisplayObject*>& created);
  void EnterFrame(DisplayObject& clip, int frame, std::vector<DisplayObject*>& created,
                  bool run_actions = true);
  void StartChild(DisplayObject& child, int nesting);
  void QueueInitActions(DisplayObject& clip, const Frame& frame);
  bool Admit(const std::shared_ptr<const Movie>& movie);
  void ShowMovie(DisplayObject& clip, const Movie& movie);
  void Seek(DisplayObject& clip, int frame);
  void Rewind(DisplayObject& clip, int frame, std::vector<DisplayObject*>& created);
  void Detach(DisplayObject& object);
  void DetachChildren(DisplayObject& clip);
  void Warn(const std::string& text);
  void ForgetRemoved();
  void Forget(DisplayObject& object);
  int Nesting(const DisplayObject& object) const;
  int NestedHeight(const DisplayObject& object) const;

  const Movie& movie_;
  std::size_t live_objects_ = 0;
  DisplayObjectId last_id_ = 0;
  int instance_names_ = 0;
  std::int64_t frames_played_ = 0;
  ScriptEngine* engine_ = nullptr;
  FrameListener* listener_ = nullptr;
  std::function<void(std::string_view)> trace_;
  DisplayObject root_;
  // Holds the objects that are off the display list; never drawn or played.
  DisplayObject off_list_;
  int off_list_depth_ = 0;
  std::map<DisplayObjectId, DisplayObject*> registry_;
  std::array<std::deque<QueuedScript>, kPriorityCount> queue_;
  int running_ = 0;
  std::set<std::pair<const Movie*, std::uint16_t>> init_actions_done_;
  std::vector<std::map<int, DisplayObject>::node_type> removed_;
  std::map<int, DisplayObject> levels_;
  std::vector<std::shared_ptr<const Movie>> loaded_movies_;
  std::size_t loaded_bytes_ = 0;
  ScriptSounds script_sounds_{*this};
};

inline constexpr int kMaxLevel = 1000;
// Movies a stage may load over its life, and their decompressed bytes together.
inline constexpr std::size_t kMaxLoadedMovies = 1000;
inline constexpr std::size_t kMaxLoadedMovieBytes = 512u * 1024u * 1024u;

}  // namespace gleam::player
