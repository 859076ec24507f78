// The Sound object of ActionScript 1/2 over the player's sound: an attached library sound
// started by a script is heard from the frame that starts it, at the Sound's volume and pan,
// its duration and position follow movie time, and onSoundComplete runs on the frame it ends.
#include <string>
#include <vector>

#include "tests/player/action_calls.h"
#include "tests/player/player_fixtures.h"
#include "tests/support/action_assembler.h"
#include "tests/support/swf_writer_media.h"

namespace gleam::player::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Bytes;
using test_support::Op;

constexpr std::int16_t kLevel = 8000;
constexpr int kFrameSamples = 4410;  // at 10 frames a second

// 0.25 s of a constant level, mono 16-bit PCM at 44.1 kHz, exported as "tone".
void AddTone(SwfWriter& writer) {
  Bytes data;
  for (int i = 0; i < kFrameSamples * 5 / 2; ++i) data.push_back(kLevel & 0xFF), data.push_back(kLevel >> 8);
  writer.RawTag(14, test_support::EncodeDefineSound(1, {3, 3, true, false}, kFrameSamples * 5 / 2, data));
  writer.RawTag(56, Bytes{1, 0, 1, 0, 't', 'o', 'n', 'e', 0});
}

// Frame 3 (index 2): s = new Sound(); s.attachSound("tone"); s.setVolume(50); s.setPan(100);
// s.onSoundComplete = function () { trace("complete " + _currentframe); }; s.start(0.05, 2);
// trace(s.duration); trace(s.getVolume()); trace(s.getPan()).
Bytes SoundMovie() {
  ActionAssembler complete;
  complete.Push({"complete "}).Push({"_currentframe"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
  ActionAssembler script;
  script.Push({"s"}).Push({0, "Sound"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  Call(script, "s", "attachSound", {"tone"}).Do(Op::kPop);
  Call(script, "s", "setVolume", {50}).Do(Op::kPop);
  Call(script, "s", "setPan", {100}).Do(Op::kPop);
  script.Push({"s"}).Do(Op::kGetVariable).Push({"onSoundComplete"}).DefineFunction("", {}, complete);
  script.Do(Op::kSetMember);
  Call(script, "s", "start", {0.05, 2}).Do(Op::kPop);
  script.Push({"s"}).Do(Op::kGetVariable).Push({"duration"}).Do(Op::kGetMember).Do(Op::kTrace);
  Call(script, "s", "getVolume").Do(Op::kTrace);
  Call(script, "s", "getPan").Do(Op::kTrace);
  ActionAssembler position;  // frame 4: trace(s.position)
  position.Push({"s"}).Do(Op::kGetVariable).Push({"position"}).Do(Op::kGetMember).Do(Op::kTrace);

  SwfWriter writer(100, 100, 10.0, 8);
  AddTone(writer);
  writer.ShowFrame().ShowFrame().RawTag(12, script.Build()).ShowFrame();
  writer.RawTag(12, position.Build()).ShowFrame();
  for (int i = 0; i < 6; ++i) writer.ShowFrame();
  return writer.Build();
}

// Loads `movie` with its sound on, its trace lines going to `lines`.
void LoadHeard(MoviePlayer& player, const Bytes& movie, std::vector<std::string>& lines) {
  ScriptEnvironment environment;
  environment.trace = [&lines](std::string_view line) { lines.emplace_back(line); };
  player.SetScriptEnvironment(environment);
  player.SetSoundEnabled(true);
  player.LoadFromMemory(movie);
}

TEST(SoundObject, StartedSoundIsHeardAtItsTimeVolumeAndPanAndCompletesOnItsFrame) {
  MoviePlayer player;
  std::vector<std::string> lines;
  LoadHeard(player, SoundMovie(), lines);
  for (int i = 0; i < 8; ++i) player.Tick();
  const std::vector<std::int16_t> sound = player.TakeSound();

  // Two passes of 0.2 s from the offset, from frame 3 (0.2 s): it ends at 0.6 s, as frame 7
  // begins (frame 6 still shows).
  EXPECT_EQ(lines, (std::vector<std::string>{"250", "50", "100", "150", "complete 6"}));
  const auto left = [&](int frame) { return sound[2 * static_cast<std::size_t>(frame)]; };
  const auto right = [&](int frame) { return sound[2 * static_cast<std::size_t>(frame) + 1]; };
  const int start = 2 * kFrameSamples, length = 2 * (kFrameSamples * 5 / 2 - kFrameSamples / 2);
  EXPECT_EQ(right(start - 1), 0);
  EXPECT_EQ(right(start), kLevel / 2);
  EXPECT_EQ(left(start), 0);
  EXPECT_EQ(right(start + length - 1), kLevel / 2);
  EXPECT_EQ(right(start + length), 0);
}

TEST(SoundObject, AParentsVolumeReachesItsChildrenAndAGoneTargetAnswersUndefined) {
  // new Sound(_root).setVolume(40); new Sound(clip).setVolume(50): the clip's sound plays at
  // 20 percent. After the clip goes, its Sound answers undefined.
  ActionAssembler script;
  script.Push({"root"}).Push({"_root"}).Do(Op::kGetVariable).Push({1, "Sound"}).Do(Op::kNewObject);
  script.Do(Op::kSetVariable);
  Call(script, "root", "setVolume", {40}).Do(Op::kPop);
  Call(script, "_root", "createEmptyMovieClip", {"clip", 1}).Do(Op::kPop);
  script.Push({"s"}).Push({"clip"}).Do(Op::kGetVariable).Push({1, "Sound"}).Do(Op::kNewObject);
  script.Do(Op::kSetVariable);
  Call(script, "s", "attachSound", {"tone"}).Do(Op::kPop);
  Call(script, "s", "setVolume", {50}).Do(Op::kPop);
  Call(script, "s", "start").Do(Op::kPop);
  Call(script, "s", "getVolume").Do(Op::kTrace);
  ActionAssembler later;
  Call(later, "clip", "removeMovieClip").Do(Op::kPop);
  Call(later, "s", "getVolume").Do(Op::kTrace);

  SwfWriter writer(100, 100, 10.0, 8);
  AddTone(writer);
  writer.RawTag(12, script.Build()).ShowFrame().RawTag(12, later.Build()).ShowFrame().ShowFrame();
  MoviePlayer player;
  std::vector<std::string> lines;
  LoadHeard(player, writer.Build(), lines);
  const std::vector<std::int16_t> sound = player.TakeSound();
  player.Tick();
  EXPECT_EQ(lines, (std::vector<std::string>{"50", "undefined"}));
  ASSERT_GT(sound.size(), 20u);
  EXPECT_EQ(sound[20], kLevel / 5);
}

}  // namespace
}  // namespace gleam::player::testing
