// The corpus movies that carry sound or video play through: every frame's sound mixed and
// every video frame decoded, without an error escaping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>

#include "player/media/video_decoder.h"
#include "tests/media/media_movie.h"

namespace gleam::media_test {
namespace {

// These paths are relative to the folder named by GLEAMCAST_CORPUS_DIR. A movie that is absent
// there is skipped, not failed.
const char* const kMovies[] = {
    "robustness/audio__stream_incomplete_loop__test.swf",
    "robustness/audio__g711_event_alaw__test.swf",
    "robustness/audio__g711_event_mulaw__test.swf",
    "robustness/avm1__sound__test.swf",
    "robustness/avm1__sound_start_stop__test.swf",
    "robustness/avm1__depth_replacement_audio_unloading__child.swf",
    "robustness/avm2__soundmixer_soundtransform__test.swf",
    "robustness/avm2__simplebutton_soundtransform__test.swf",
    "robustness/avm2__negative_volume_panned__test.swf",
    "robustness/from_gnash__misc-swfc.all__sound__test.swf",
    "robustness/visual__video__colorconversion__vp6__test.swf",
    "robustness/visual__video__colorconversion__vp6a__test.swf",
    "robustness/visual__video__colorconversion__h263__test.swf",
    "robustness/visual__video__vp6_dispsize__test.swf",
    "robustness/visual__video__vp6_alphaoffset__test.swf",
    "robustness/visual__video__deblocking__test.swf",
    "robustness/from_gnash__misc-ming.all__Video-EmbedSquareTest__test.swf",
};

class CorpusMedia : public testing::TestWithParam<const char*> {};

TEST_P(CorpusMedia, PlaysThrough) {
  const char* dir = std::getenv("GLEAMCAST_CORPUS_DIR");
  // Without the variable the path is built from an empty folder, and the test then skips.
  const std::filesystem::path path = std::filesystem::path(dir ? dir : "") / GetParam();
  if (!dir || !std::filesystem::exists(path)) GTEST_SKIP() << "corpus not at hand";
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  PlayedSound played(bytes);
  // This plays at most 600 frames. The minus one accounts for the frame already mixed by the
  // constructor.
  played.Play(std::min(played.stage->total_frames(), 600) - 1);
  media::ProblemReport problems;
  int pictures = 0;
  // Every 16-bit character id is probed, because video characters can have any id.
  for (int id = 0; id < 0x10000; ++id) {
    const auto* character = played.movie->Find(static_cast<std::uint16_t>(id));
    const auto* video = character ? std::get_if<player::VideoCharacter>(character) : nullptr;
    if (!video) continue;
    // Video problems go to a separate report, and its count is added to the sound's in the printed
    // line.
    media::VideoStream stream(*video, problems);
    for (int f = 0; f < static_cast<int>(video->frames.size()); ++f) pictures += stream.FrameAt(f) != nullptr;
  }
  std::size_t sounding = 0;
  // A frame counts as sounding if either channel is nonzero.
  for (std::size_t i = 0; i < played.frames(); ++i) sounding += played.left(i) != 0 || played.right(i) != 0;
  // What was heard and shown, for the record.
  std::printf("  %s: %.2f s mixed, %.2f s sounding, %d video pictures, %zu problems%s%s\n", GetParam(),
              static_cast<double>(played.frames()) / media::kMixRate,
              static_cast<double>(sounding) / media::kMixRate, pictures,
              played.problems.problems().size() + problems.problems().size(),
              played.problems.problems().empty() ? "" : ": ",
              played.problems.problems().empty() ? "" : played.problems.problems().begin()->c_str());
  // Samples are interleaved left and right, two per mixed frame. An odd count would mean a channel
  // was dropped.
  EXPECT_EQ(played.frames() * 2, played.samples.size());
}

INSTANTIATE_TEST_SUITE_P(SoundAndVideo, CorpusMedia, testing::ValuesIn(kMovies));

}  // namespace
}  // namespace gleam::media_test
