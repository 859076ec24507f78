// Every sound format of SWF, made with FFmpeg's encoders, decodes to the tone it was made of.
#include <gtest/gtest.h>

#include <cmath>

#include "player/media/movie_sound.h"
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

using test_support::SwfSoundFormat;
using test_support::SwfWriter;

struct FormatCase {
  const char* name;
  const char* encoder;
  int format;     // SoundFormat code
  int rate_code;  // 0..3
  int rate;       // the encoder's rate
  bool sixteen_bit;
  bool stereo;
  double max_residual;  // share of the tone's level left after the best fit
};

// The residual after fitting the 440 Hz tone (phase and gain free) to the left channel over
// the sound's middle half, as a share of the signal: 0 for a perfect tone.
double ToneResidual(const media::StereoSamples& samples, double frequency) {
  const std::size_t frames = samples.size() / 2;
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, yy = 0;
  for (std::size_t i = frames / 4; i < frames * 3 / 4; ++i) {
    const double t = 2 * M_PI * frequency * static_cast<double>(i) / media::kMixRate;
    const double s = std::sin(t), c = std::cos(t), y = samples[2 * i];
    ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c, yy += y * y;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  const double fitted = a * ys + b * yc;  // energy the tone explains
  return yy > 0 ? std::sqrt(std::max(0.0, yy - fitted) / yy) : 1.0;
}

class SoundFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(SoundFormats, DecodeToTheEncodedTone) {
  const FormatCase& c = GetParam();
  if (!HasEncoder(c.encoder)) GTEST_SKIP() << "FFmpeg has no " << c.encoder << " encoder";
  const int count = c.format == 1 ? 4096 : c.rate / 2;  // ADPCM: one packet of 4096 samples
  std::vector<std::int16_t> tone = Tone(440, c.rate, count);
  std::vector<std::int16_t> input = tone;
  if (c.stereo) {
    input.clear();
    for (auto s : tone) input.push_back(s), input.push_back(static_cast<std::int16_t>(s / 2));
  }
  test_support::Bytes data = Concat(EncodeAudio(c.encoder, c.rate, c.stereo ? 2 : 1, input));
  if (c.format == 2) data.insert(data.begin(), {0, 0});  // MP3: SeekSamples
  player::SoundCharacter sound;
  sound.encoding = {static_cast<player::SoundFormat>(c.format), c.rate, c.sixteen_bit, c.stereo};
  sound.sample_count = static_cast<std::uint32_t>(count);
  sound.data = data;
  std::string problem;
  const media::StereoSamples decoded = media::DecodeSound(sound, &problem);
  EXPECT_EQ(problem, "");
  const double expected_frames = static_cast<double>(count) * media::kMixRate / c.rate;
  EXPECT_NEAR(static_cast<double>(decoded.size() / 2), expected_frames, expected_frames * 0.02);
  EXPECT_LT(ToneResidual(decoded, 440), c.max_residual);
  if (c.stereo) {
    // The right channel was made at half the level.
    double l = 0, r = 0;
    for (std::size_t i = 0; i < decoded.size(); i += 2)
      l += std::abs(decoded[i]), r += std::abs(decoded[i + 1]);
    EXPECT_NEAR(r / l, 0.5, 0.05);
  }
}

// Residual limits: resampling alone leaves well under 1%; the lossy codecs more.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, SoundFormats,
    testing::Values(FormatCase{"Pcm16LittleEndian44k", "pcm_s16le", 3, 3, 44100, true, false, 0.01},
                    FormatCase{"Pcm16NativeStereo22k", "pcm_s16le", 0, 2, 22050, true, true, 0.01},
                    FormatCase{"Pcm8Bit11k", "pcm_u8", 3, 1, 11025, false, false, 0.02},
                    FormatCase{"Adpcm22k", "adpcm_swf", 1, 2, 22050, true, false, 0.05},
                    FormatCase{"AdpcmStereo44k", "adpcm_swf", 1, 3, 44100, true, true, 0.05},
                    FormatCase{"Mp3At22k", "libmp3lame", 2, 2, 22050, true, false, 0.1},
                    FormatCase{"Mp3Stereo44k", "libmp3lame", 2, 3, 44100, true, true, 0.1},
                    FormatCase{"Nellymoser16k", "nellymoser", 4, 0, 16000, true, false, 0.25},
                    FormatCase{"Nellymoser8k", "nellymoser", 5, 0, 8000, true, false, 0.25},
                    FormatCase{"Nellymoser11k", "nellymoser", 6, 1, 11025, true, false, 0.25},
                    FormatCase{"Nellymoser22k", "nellymoser", 6, 2, 22050, true, false, 0.25},
                    FormatCase{"Nellymoser44k", "nellymoser", 6, 3, 44100, true, false, 0.25}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// The encoded rate of Nellymoser 5.5 kHz: FFmpeg has no encoder for it, so the case is the
// 11 kHz data read as 5.5 kHz, which must come out twice as long and an octave lower.
TEST(SoundFormats, Nellymoser5kReadsTheRateFromTheFlags) {
  if (!HasEncoder("nellymoser")) GTEST_SKIP();
  const int count = 11025 / 2;
  player::SoundCharacter sound;
  sound.encoding = {player::SoundFormat::kNellymoser, 5512, true, false};
  sound.sample_count = static_cast<std::uint32_t>(count);
  sound.data = Concat(EncodeAudio("nellymoser", 11025, 1, Tone(440, 11025, count)));
  const media::StereoSamples decoded = media::DecodeSound(sound);
  EXPECT_NEAR(static_cast<double>(decoded.size() / 2), count * 44100.0 / 5512, 500);
  EXPECT_LT(ToneResidual(decoded, 220), 0.25);
}

}  // namespace
}  // namespace gleam::media_test
