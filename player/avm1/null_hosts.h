/*
 * Supplies a display host and a script host that do nothing real, so the engine can run scripts
 * with no movie loaded. NullDisplayHost answers every clip query with null, a no-op or a fixed
 * default, so a path lookup that needs the display tree stops at its first display step.
 * CapturingScriptHost gathers trace lines into one string and counts warnings, for the caller to
 * read after a run, while every clock it reports is zero.
 */
#pragma once

#include <string>

#include "player/avm1/display_host.h"

namespace gleam::avm1 {

// A display world without clips: every request is ignored. For running scripts alone
// (benchmarks, the fuzzer).
class NullDisplayHost : public DisplayHost {
 public:
  Object* Level(int) override { return nullptr; }
  Object* Parent(Object*) override { return nullptr; }
  Object* Child(Object*, std::u16string_view) override { return nullptr; }
  // Any object reports the path of level 0, so a target path built from it never names a real
  // clip.
  std::u16string TargetPath(Object*) override { return u"_level0"; }
  std::u16string SlashPath(Object*) override { return u"/"; }
  void Play(Object*) override {}
  void Stop(Object*) override {}
  void GotoFrame(Object*, int, bool) override {}
  bool GotoLabel(Object*, std::u16string_view, bool) override { return false; }
  void NextFrame(Object*) override {}
  void PreviousFrame(Object*) override {}
  int CurrentFrame(Object*) override { return 0; }
  // One frame in total and one loaded, so frame checks see a complete single-frame timeline, while
  // a label never maps to a frame (-1).
  int TotalFrames(Object*) override { return 1; }
  int FramesLoaded(Object*) override { return 1; }
  int FrameOfLabel(Object*, std::u16string_view) override { return -1; }
  void CallFrame(Object*, int) override {}
  Value GetProperty(Object*, int) override { return Value(); }
  void SetProperty(Object*, int, const Value&) override {}
  void CloneSprite(Object*, std::u16string_view, int) override {}
  void RemoveSprite(Object*) override {}
  void StartDrag(Object*, bool, const std::optional<DragBounds>&) override {}
  void StopDrag() override {}
  void RequestUrl(UrlKind, std::u16string_view, std::u16string_view, int, Object*) override {}
  void ToggleQuality() override {}
  void StopSounds() override {}
  // Holds no heap objects, so there is nothing to mark for the collector.
  void TraceRoots(Tracer&) override {}
};

// A host that keeps the trace output and drops warnings; time stands still.
class CapturingScriptHost : public ScriptHost {
 public:
  // Each line gets a trailing newline, so output holds the whole log in call order.
  void Trace(std::string_view line) override {
    output.append(line);
    output.push_back('\n');
  }
  // Only the count is kept; the warning text is dropped.
  void Warn(std::string_view) override { ++warnings; }
  double MovieTimeMs() override { return 0; }
  double WallClockStartMs() override { return 0; }
  double LocalOffsetMs(double) override { return 0; }
  std::optional<std::string> ReadFileBesideMovie(std::string_view) override { return std::nullopt; }
  void FsCommand(std::string_view, std::string_view) override {}

  std::string output;
  int warnings = 0;
};

}  // namespace gleam::avm1
