// Event sounds as the timeline starts them: in and out points, loops, sync stop and
// no-multiple, envelopes; sounds scripts start, with their volume, pan, offsets, loops and
// completion.
#include <gtest/gtest.h>

#include "tests/media/media_movie.h"
#include "tests/support/swf_writer_media.h"

namespace gleam::media_test {
namespace {

using test_support::Bytes;
using test_support::EncodeDefineSound;
using test_support::EncodeStartSound;
using test_support::SwfSoundInfo;
using test_support::SwfWriter;

constexpr std::int16_t kLevel = 8000;

// One second of a constant level at 44.1 kHz, mono 16-bit PCM: every mixed sample shows the
// gains applied to it.
Bytes ConstantSound(std::uint16_t id, int frames = 44100) {
  Bytes data;
  for (int i = 0; i < frames; ++i) data.push_back(kLevel & 0xFF), data.push_back(kLevel >> 8);
  return EncodeDefineSound(id, {3, 3, true, false}, static_cast<std::uint32_t>(frames), data);
}

std::size_t Sounding(const PlayedSound& played) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < played.frames(); ++i) n += played.left(i) != 0;
  return n;
}

TEST(EventSound, InAndOutPointsWithTwoLoopsPlayTwiceTheStretch) {
  SwfSoundInfo info;
  info.in_point = 1000;
  info.out_point = 11000;
  info.loops = 2;
  SwfWriter swf(100, 100, 10);
  swf.RawTag(14, ConstantSound(1)).RawTag(15, EncodeStartSound(1, info)).ShowFrame();
  for (int i = 0; i < 9; ++i) swf.ShowFrame();
  PlayedSound played(swf.Build());
  played.Play(5);
  EXPECT_EQ(Sounding(played), 20000u);
  EXPECT_EQ(played.left(19999), kLevel);
  EXPECT_EQ(played.left(20000), 0);
}

struct RestartCase {
  const char* name;
  SwfSoundInfo second;  // the StartSound of frame 1 (the first, on frame 0, is plain)
  int level_in_frame_1;
  int level_in_frame_2;
};

class EventSoundRestart : public testing::TestWithParam<RestartCase> {};

TEST_P(EventSoundRestart, MixesStopsOrKeepsOne) {
  SwfWriter swf(100, 100, 10);
  swf.RawTag(14, ConstantSound(1)).RawTag(15, EncodeStartSound(1, {})).ShowFrame();
  swf.RawTag(15, EncodeStartSound(1, GetParam().second)).ShowFrame();
  swf.ShowFrame().ShowFrame();
  PlayedSound played(swf.Build());
  played.Play(2);
  EXPECT_EQ(played.left(4410 + 100), GetParam().level_in_frame_1);
  EXPECT_EQ(played.left(2 * 4410 + 100), GetParam().level_in_frame_2);
}

SwfSoundInfo NoMultiple() {
  SwfSoundInfo info;
  info.no_multiple = true;
  return info;
}
SwfSoundInfo SyncStop() {
  SwfSoundInfo info;
  info.sync_stop = true;
  return info;
}

INSTANTIATE_TEST_SUITE_P(Sync, EventSoundRestart,
                         testing::Values(RestartCase{"SecondInstanceMixes", {}, 2 * kLevel, 2 * kLevel},
                                         RestartCase{"NoMultipleKeepsOne", NoMultiple(), kLevel, kLevel},
                                         RestartCase{"SyncStopSilences", SyncStop(), 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(EventSound, EnvelopeReachesTheMix) {
  SwfSoundInfo info;
  info.envelope = {{0, 0, 16384}, {44100, 32768, 16384}};  // left fades in, right at half
  SwfWriter swf(100, 100, 10);
  swf.RawTag(14, ConstantSound(1)).RawTag(15, EncodeStartSound(1, info)).ShowFrame();
  for (int i = 0; i < 10; ++i) swf.ShowFrame();
  PlayedSound played(swf.Build());
  played.Play(9);
  EXPECT_NEAR(played.left(11025), kLevel / 4, 2);
  EXPECT_NEAR(played.left(33075), kLevel * 3 / 4, 2);
  EXPECT_NEAR(played.right(11025), kLevel / 2, 1);
}

TEST(EventSound, StartSound2FindsItsSoundByClassName) {
  SwfWriter swf(100, 100, 10, 9);
  swf.RawTag(14, ConstantSound(7))
      .RawTag(76, test_support::EncodeSymbolClass(7, "Beep"))
      .RawTag(89, test_support::EncodeStartSound2("Beep", {}))
      .RawTag(89, test_support::EncodeStartSound2("Nobody", {}))
      .ShowFrame();
  PlayedSound played(swf.Build());
  EXPECT_EQ(played.left(10), kLevel);
  EXPECT_EQ(played.problems.problems().size(), 1u);  // the unknown class, told once
}

// Sounds scripts start: one tenth of a second of sound (one frame at 10 fps).
class ScriptSound : public testing::Test {
 protected:
  ScriptSound() : played_(Movie()) {}
  static Bytes Movie() {
    SwfWriter swf(100, 100, 10);
    swf.RawTag(14, ConstantSound(1, 4410)).ShowFrame();
    for (int i = 0; i < 20; ++i) swf.ShowFrame();
    return swf.Build();
  }
  player::ScriptSounds& sounds() { return played_.stage->script_sounds(); }
  player::DisplayObject& root() { return played_.stage->root_object(); }
  PlayedSound played_;
};

TEST_F(ScriptSound, VolumePanOffsetAndLoopsPerOwner) {
  sounds().SetOwnerTransform(root().id, player::SoundTransform::Pan(100, 50));  // right only, half
  sounds().SetOwnerTransform(0, player::SoundTransform::Pan(0, 50));            // the movie at half as well
  EXPECT_EQ(sounds().Start(*played_.movie, 99, root().id, 0, 1), 0u);
  ASSERT_NE(sounds().Start(*played_.movie, 1, root().id, 0.05, 2), 0u);  // 2205 frames in, twice
  played_.samples.clear();
  played_.Play(2);
  EXPECT_EQ(played_.left(100), 0);
  EXPECT_EQ(played_.right(100), kLevel / 4);
  // Each pass plays from the offset to the end: 2205 frames, twice.
  EXPECT_EQ(played_.right(2 * 2205 - 1), kLevel / 4);
  EXPECT_EQ(played_.right(2 * 2205), 0);
}

TEST_F(ScriptSound, ParentSettingsNestOverChildrenAndSoundsOwnOnes) {
  player::DisplayObject* child = played_.stage->CreateObject(root(), 0, 20000, "child");
  ASSERT_NE(child, nullptr);
  sounds().SetOwnerTransform(root().id, player::SoundTransform::Pan(0, 50));
  sounds().SetOwnerTransform(child->id, player::SoundTransform::Pan(-100, 50));  // left only
  const auto handle = sounds().Start(*played_.movie, 1, child->id, 0, 5);
  sounds().SetSoundTransform(handle, player::SoundTransform::Pan(0, 50));
  played_.samples.clear();
  played_.Play(1);
  EXPECT_EQ(played_.left(10), kLevel / 8);
  EXPECT_EQ(played_.right(10), 0);
  // Stopping the parent's sounds stops the child's.
  sounds().StopOwner(root().id);
  EXPECT_FALSE(sounds().IsPlaying(handle));
  played_.samples.clear();
  played_.Play(1);
  EXPECT_EQ(played_.left(10), 0);
}

TEST_F(ScriptSound, PositionAndCompletionFollowMovieTime) {
  const auto handle = sounds().Start(*played_.movie, 1, 0, 0.05, 3);  // 50 ms a pass, 150 ms
  played_.Play(1);                                                    // 100 ms
  EXPECT_DOUBLE_EQ(*sounds().PositionMs(handle), 50.0);               // the third pass begins
  EXPECT_TRUE(sounds().TakeCompleted().empty());
  played_.Play(1);  // 200 ms: ended at 150
  EXPECT_EQ(sounds().TakeCompleted(), std::vector<player::ScriptSoundHandle>{handle});
  EXPECT_TRUE(sounds().TakeCompleted().empty());  // told once
  EXPECT_DOUBLE_EQ(*sounds().PositionMs(handle), 100.0);
  EXPECT_EQ(sounds().Start(*played_.movie, 1, 0, 0.2, 1), 0u);  // an offset past the end
}

TEST_F(ScriptSound, StopAllSilencesEverySound) {
  sounds().Start(*played_.movie, 1, 0, 0, 10);
  sounds().StopAll();
  played_.samples.clear();
  played_.Play(1);
  EXPECT_EQ(played_.left(10), 0);
}

}  // namespace
}  // namespace gleam::media_test
