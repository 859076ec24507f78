// Damaged sound and video: the movie plays on, silent or without the picture where the data
// fails, and each problem is told once.
#include <gtest/gtest.h>

#include <variant>

#include "player/media/video_decoder.h"
#include "tests/media/media_movie.h"
#include "tests/support/ffmpeg_encoding.h"
#include "tests/support/swf_writer_media.h"

namespace gleam::media_test {
namespace {

using test_support::Concat;
using test_support::EncodeAudio;
using test_support::EncodeVideo;
using test_support::HasEncoder;
using test_support::Tone;

using test_support::Bytes;
using test_support::SwfWriter;

// Format and rate_code go into the sound headers unchanged, so unknown codes can be tried. An
// empty result from `data` makes the test skip.
struct BadSoundCase {
  const char* name;
  bool stream;  // a stream block on every frame, else one event sound
  int format;
  int rate_code;
  Bytes (*data)();
  bool some_sound;  // whether anything before the fault is heard
};

Bytes TruncatedMp3() {
  if (!HasEncoder("libmp3lame")) return {};
  // This is one second of a 440 Hz mono tone at 22050 Hz. A missing libmp3lame encoder gives empty
  // data and a skip.
  Bytes data = Concat(EncodeAudio("libmp3lame", 22050, 1, Tone(440, 22050, 22050)));
  data.resize(data.size() - 100);  // the last frame cut short
  // The two zero bytes stand where MP3 sound data starts with its seek-sample count, as in the
  // decoding test.
  data.insert(data.begin(), {0, 0});
  return data;
}
// ADPCM whose blocks are shorter than the header of one block.
Bytes BadAdpcmHeader() {
  // Just two bytes, which is too short for a full ADPCM block header.
  return {0x40, 0x01};
}
Bytes Garbage() {
  Bytes data(700);
  // The byte series is fixed, so any failure repeats from run to run.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return data;
}

class BadSound : public testing::TestWithParam<BadSoundCase> {};

TEST_P(BadSound, PlaysOnAndTellsEachProblemOnce) {
  const BadSoundCase& c = GetParam();
  const Bytes data = c.data();
  if (data.empty()) GTEST_SKIP() << "no encoder for the fixture";
  SwfWriter swf(100, 100, 12);
  // For MP3 the count matches the one-second tone. The other formats claim 1000 samples.
  const std::uint32_t sample_count = c.format == 2 ? 22050 : 1000;
  if (c.stream) {
    // Tag 18 is SoundStreamHead and tag 19 the per-frame SoundStreamBlock. Tag 14 is DefineSound
    // and tag 15 StartSound.
    swf.RawTag(18, test_support::EncodeSoundStreamHead({c.format, c.rate_code, true, false}, 0));
  } else {
    swf.RawTag(14,
               test_support::EncodeDefineSound(1, {c.format, c.rate_code, true, false}, sample_count, data));
    swf.RawTag(15, test_support::EncodeStartSound(1, {}));
  }
  for (int f = 0; f < 30; ++f) {
    if (c.stream) swf.RawTag(19, data);
    swf.ShowFrame();
  }
  PlayedSound played(swf.Build());
  // The constructor already mixed the first frame, so 29 more make 30.
  played.Play(29);
  // At 12 frames per second each movie frame mixes 44100 / 12 = 3675 stereo frames, so a damaged
  // sound must still fill every frame's share.
  EXPECT_EQ(played.frames(), static_cast<std::size_t>(30 * 3675));
  std::size_t sounding = 0;
  for (std::size_t i = 0; i < played.frames(); ++i) sounding += played.left(i) != 0;
  EXPECT_EQ(sounding > 0, c.some_sound);
  // Even with a bad block on each of 30 frames, at most one problem may be recorded.
  EXPECT_LE(played.problems.problems().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, BadSound,
    testing::Values(BadSoundCase{"TruncatedMp3Frame", false, 2, 2, TruncatedMp3, true},
                    BadSoundCase{"AdpcmEventWithBadHeader", false, 1, 2, BadAdpcmHeader, false},
                    BadSoundCase{"AdpcmStreamWithBadHeaders", true, 1, 2, BadAdpcmHeader, false},
                    BadSoundCase{"Mp3StreamOfGarbage", true, 2, 2, Garbage, false},
                    BadSoundCase{"UnknownFormat", false, 9, 2, Garbage, false},
                    BadSoundCase{"UnknownStreamFormat", true, 13, 2, Garbage, false}),
    [](const auto& info) { return info.param.name; });

TEST(BadSound, MissingOrUnknownCodecIsToldOnceWithItsName) {
  SwfWriter swf(100, 100, 12);
  swf.RawTag(14, test_support::EncodeDefineSound(1, {9, 2, true, false}, 100, Garbage()));
  // Starting the same unknown sound on five frames must still give a single report.
  for (int f = 0; f < 5; ++f) swf.RawTag(15, test_support::EncodeStartSound(1, {})).ShowFrame();
  PlayedSound played(swf.Build());
  played.Play(4);
  ASSERT_EQ(played.problems.problems().size(), 1u);
  EXPECT_EQ(*played.problems.problems().begin(), "Sound format 9 is unknown");
}

TEST(BadVideo, AFrameThatDoesNotDecodeKeepsTheStreamGoing) {
  if (!HasEncoder("flashsv")) GTEST_SKIP();
  const auto packets = EncodeVideo("flashsv", 32, 32, {0xFF0000, 0x00FF00, 0x0000FF}, 1);
  player::VideoCharacter video;
  video.frame_count = 4;
  video.width = 32;
  video.height = 32;
  video.codec = 3;
  // Frames 1 and 3 are bad, one garbage and one only two bytes. Frame 2 is the third encoded
  // picture, which is blue.
  video.frames = {packets[0], Garbage(), packets[2], Bytes{1, 2}};
  media::ProblemReport problems;
  int told = 0;
  problems.SetSink([&](const std::string&) { ++told; });
  media::VideoStream stream(video, problems);
  for (int round = 0; round < 3; ++round) {
    // Three rounds over all four frames repeat both failures, yet the sink may be called only
    // once.
    for (int f = 0; f < 4; ++f) stream.FrameAt(f);
  }
  const media::VideoPicture* third = stream.FrameAt(2);
  ASSERT_NE(third, nullptr);
  // The mask drops the top byte, leaving the RGB of the decoded pixel.
  EXPECT_EQ(third->pixels[0] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(told, 1);

  video.codec = 9;  // no such codec: nothing to show, told once
  // This stream shares the same report, so its one unknown-codec message takes the count to two.
  media::VideoStream unknown(video, problems);
  EXPECT_EQ(unknown.FrameAt(0), nullptr);
  EXPECT_EQ(unknown.FrameAt(1), nullptr);
  EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace gleam::media_test
