// Embedded video: the frame a ratio selects, decoded in order, forwards and backwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <variant>

#include "player/media/video_decoder.h"
#include "player/movie.h"
#include "tests/support/ffmpeg_encoding.h"
#include "tests/support/swf_writer_media.h"

namespace gleam::media_test {
namespace {

using test_support::Concat;
using test_support::EncodeAudio;
using test_support::EncodeVideo;
using test_support::HasEncoder;
using test_support::Tone;

using test_support::SwfWriter;

struct CodecCase {
  const char* name;
  const char* encoder;
  int codec;      // DefineVideoStream CodecID
  int tolerance;  // per channel
};

// A distinct colour per frame.
std::uint32_t ColourOf(int frame) {
  static const std::uint32_t kColours[] = {0xE02020, 0x20C040, 0x2040E0, 0xF0F0F0,
                                           0x101010, 0xE0E020, 0x20E0E0, 0xA020A0};
  return kColours[frame % 8];
}

class VideoCodecs : public testing::TestWithParam<CodecCase> {};

TEST_P(VideoCodecs, ShowTheFrameOfEachRatio) {
  const CodecCase& c = GetParam();
  if (!HasEncoder(c.encoder)) GTEST_SKIP() << "FFmpeg has no " << c.encoder << " encoder";
  constexpr int kFrames = 8, kWidth = 64, kHeight = 48;
  std::vector<std::uint32_t> colours;
  for (int f = 0; f < kFrames; ++f) colours.push_back(ColourOf(f));
  const auto packets = EncodeVideo(c.encoder, kWidth, kHeight, colours, 3);
  ASSERT_EQ(packets.size(), static_cast<std::size_t>(kFrames));
  SwfWriter swf(kWidth, kHeight, 12);
  swf.RawTag(60, test_support::EncodeDefineVideoStream(5, kFrames, kWidth, kHeight, 0, false, c.codec));
  for (int f = 0; f < kFrames; ++f) {
    swf.RawTag(61, test_support::EncodeVideoFrame(5, static_cast<std::uint16_t>(f),
                                                  packets[static_cast<std::size_t>(f)]));
    swf.ShowFrame();
  }
  const auto movie = player::Movie::Parse(swf.Build());
  const auto* video = std::get_if<player::VideoCharacter>(movie->Find(5));
  ASSERT_NE(video, nullptr);
  media::ProblemReport problems;
  media::VideoStream stream(*video, problems);
  // In order, then back to frames behind the last key frame, then forward past gaps.
  for (int ratio : {0, 1, 2, 3, 4, 5, 6, 7, 5, 1, 7, 0, 4}) {
    const media::VideoPicture* picture = stream.FrameAt(ratio);
    ASSERT_NE(picture, nullptr) << "ratio " << ratio;
    ASSERT_EQ(picture->width, kWidth);
    ASSERT_EQ(picture->height, kHeight);
    const std::uint32_t p = picture->pixels[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2)];
    const std::uint32_t want = ColourOf(ratio);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((p >> shift) & 255), static_cast<int>((want >> shift) & 255), c.tolerance)
          << "ratio " << ratio << " channel shift " << shift;
    EXPECT_EQ(p >> 24, 255u);
  }
  EXPECT_TRUE(problems.problems().empty());
}

// Screen Video 2 is left out: FFmpeg's flashsv2 encoder is experimental and its own decoder
// does not give its frames back; VP6 has no encoder.
INSTANTIATE_TEST_SUITE_P(EncodableCodecs, VideoCodecs,
                         testing::Values(CodecCase{"SorensonH263", "flv", 2, 12},
                                         CodecCase{"ScreenVideo", "flashsv", 3, 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gleam::media_test
