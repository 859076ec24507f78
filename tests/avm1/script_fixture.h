/*
 * Fake hosts let the engine run with no player behind it. FakeClip objects form the clip tree, and
 * FakeDisplayHost answers each display call by casting the given object to FakeClip, so only
 * FakeClips may reach it. FakeScriptHost records traces, warnings and fscommands in fields that
 * tests read back. ScriptRig hands both hosts to the engine. The collector reaches the tree from
 * the display host's root through each clip's parent and children.
 */
#pragma once

// Engines on fake hosts for the engine's tests: a clip tree of plain script objects,
// trace lines collected, warnings collected, movie time set by the test.

#include <memory>
#include <string>
#include <vector>

#include "player/avm1/engine.h"
#include "tests/support/action_assembler.h"

namespace gleam::avm1::testing {

class FakeClip final : public Object {
 public:
  FakeClip(Object* proto, std::u16string name, FakeClip* parent)
      : Object(proto), name(std::move(name)), parent(parent) {}
  bool IsDisplayObject() const override { return true; }
  std::string_view TypeOf() const override { return "movieclip"; }
  bool GetVirtual(Engine& engine, String* key, Value* out) override;
  // Marks the parent and every child, so the whole tree stays alive while any one clip is
  // reachable.
  void Trace(Tracer& tracer) override {
    Object::Trace(tracer);
    tracer.Mark(parent);
    for (FakeClip* c : children) tracer.Mark(c);
  }

  std::u16string name;
  FakeClip* parent;
  std::vector<FakeClip*> children;
  // Zero-based; GetProperty reports it one higher.
  int frame = 0;
  int total_frames = 10;
  bool playing = true;
};

class FakeScriptHost final : public ScriptHost {
 public:
  // Each line gets a newline, so Run's result ends with one.
  void Trace(std::string_view line) override { output += std::string(line) + "\n"; }
  void Warn(std::string_view message) override { warnings.emplace_back(message); }
  double MovieTimeMs() override { return time_ms; }
  // A constant, so results derived from the clock repeat between runs.
  double WallClockStartMs() override { return 981152406000.0; }
  double LocalOffsetMs(double) override { return 0; }
  // No file is ever found beside the movie.
  std::optional<std::string> ReadFileBesideMovie(std::string_view) override { return std::nullopt; }
  void FsCommand(std::string_view command, std::string_view args) override {
    // Recorded as "command|args".
    fscommands.push_back(std::string(command) + "|" + std::string(args));
  }

  std::string output;
  std::vector<std::string> warnings;
  std::vector<std::string> fscommands;
  double time_ms = 0;
};

class FakeDisplayHost final : public DisplayHost {
 public:
  // Only level 0 exists; any other level is null.
  Object* Level(int level) override { return level == 0 ? root : nullptr; }
  Object* Parent(Object* clip) override { return static_cast<FakeClip*>(clip)->parent; }
  Object* Child(Object* clip, std::u16string_view name) override;
  std::u16string TargetPath(Object* clip) override;
  std::u16string SlashPath(Object* clip) override;
  void Play(Object* clip) override { static_cast<FakeClip*>(clip)->playing = true; }
  void Stop(Object* clip) override { static_cast<FakeClip*>(clip)->playing = false; }
  void GotoFrame(Object* clip, int frame, bool play) override {
    auto* c = static_cast<FakeClip*>(clip);
    // Only the upper end is clamped: frame 15 on a 10-frame clip lands on 9.
    c->frame = std::min(frame, c->total_frames - 1);
    c->playing = play;
  }
  bool GotoLabel(Object* clip, std::u16string_view label, bool play) override {
    const int f = FrameOfLabel(clip, label);
    if (f < 0) return false;
    GotoFrame(clip, f, play);
    return true;
  }
  // Stops the clip; on the last frame, 9 + 1 clamps back to 9.
  void NextFrame(Object* clip) override { GotoFrame(clip, static_cast<FakeClip*>(clip)->frame + 1, false); }
  void PreviousFrame(Object* clip) override {
    GotoFrame(clip, std::max(0, static_cast<FakeClip*>(clip)->frame - 1), false);
  }
  int CurrentFrame(Object* clip) override { return static_cast<FakeClip*>(clip)->frame; }
  int TotalFrames(Object* clip) override { return static_cast<FakeClip*>(clip)->total_frames; }
  int FramesLoaded(Object* clip) override { return static_cast<FakeClip*>(clip)->total_frames; }
  // Only the label "five" is known, at zero-based frame 4. Any other label makes GotoLabel return
  // false without moving.
  int FrameOfLabel(Object*, std::u16string_view label) override { return label == u"five" ? 4 : -1; }
  void CallFrame(Object*, int frame) override { called_frames.push_back(frame); }
  // Index 4 is the one-based current frame and 5 the total; an index other than 0, 4 or 5 yields a
  // default Value.
  Value GetProperty(Object* clip, int index) override {
    if (index == 0) return Value(0.0);
    if (index == 4) return Value(static_cast<double>(static_cast<FakeClip*>(clip)->frame + 1));
    if (index == 5) return Value(static_cast<double>(static_cast<FakeClip*>(clip)->total_frames));
    return Value();
  }
  // Records only the index; the value is dropped.
  void SetProperty(Object*, int index, const Value&) override { set_properties.push_back(index); }
  void CloneSprite(Object*, std::u16string_view, int) override {}
  void RemoveSprite(Object*) override {}
  void StartDrag(Object*, bool, const std::optional<DragBounds>&) override {}
  void StopDrag() override {}
  void RequestUrl(UrlKind kind, std::u16string_view url, std::u16string_view target, int, Object*) override {
    // Recorded as the kind's number, the URL and the target separated by spaces; the int argument
    // and the clip are ignored.
    urls.push_back(std::to_string(static_cast<int>(kind)) + " " + Utf16ToUtf8(url) + " " +
                   Utf16ToUtf8(target));
  }
  void ToggleQuality() override {}
  void StopSounds() override {}
  void TraceRoots(Tracer& tracer) override { tracer.Mark(root); }

  // Set by ScriptRig after the engine is built; null until then.
  FakeClip* root = nullptr;
  std::vector<int> called_frames;
  std::vector<int> set_properties;
  std::vector<std::string> urls;
};

// An engine of the given SWF version with a root clip "_level0" and a child clip "child".
struct ScriptRig {
  explicit ScriptRig(int swf_version = 10, EngineLimits limits = {});
  // Runs the records on the root; returns the trace output.
  std::string Run(const test_support::ActionAssembler& code);
  std::string Run(const test_support::Bytes& code);

  // Declared before engine, so both hosts are built before it and destroyed after it.
  FakeScriptHost host;
  FakeDisplayHost display;
  std::unique_ptr<Engine> engine;
};

}  // namespace gleam::avm1::testing
