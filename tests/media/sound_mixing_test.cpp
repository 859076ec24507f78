// Event sounds as the timeline starts them: in and out points, loops, sync stop and
// no-multiple, envelopes, and the Sound object's volume, pan and start.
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

TEST(SoundObject, VolumePanOffsetAndLoopsPerOwner) {
  SwfWriter swf(100, 100, 10);
  swf.RawTag(14, ConstantSound(1, 4410)).ShowFrame();
  for (int i = 0; i < 10; ++i) swf.ShowFrame();
  PlayedSound played(swf.Build());
  int owner = 0;  // any address stands for a clip
  played.sound->SetVolume(&owner, 50);
  played.sound->SetPan(&owner, 100);                          // right only
  played.sound->SetVolume(nullptr, 50);                       // the whole movie at half as well
  ASSERT_TRUE(played.sound->StartSound(1, &owner, 0.05, 2));  // 2205 frames in, twice
  EXPECT_FALSE(played.sound->StartSound(99, &owner));
  played.samples.clear();
  played.Play(3);
  EXPECT_EQ(played.left(100), 0);
  EXPECT_EQ(played.right(100), kLevel / 4);
  // First pass from the offset (2205 frames), the second from the sound's start (4410).
  EXPECT_EQ(played.right(2205 + 4410 - 1), kLevel / 4);
  EXPECT_EQ(played.right(2205 + 4410), 0);
  played.sound->StartSound(1, &owner);
  played.sound->StopSounds(&owner);
  played.samples.clear();
  played.Play(1);
  EXPECT_EQ(played.right(10), 0);
}

}  // namespace
}  // namespace gleam::media_test
