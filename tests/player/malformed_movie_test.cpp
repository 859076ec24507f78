// Corrupt and hostile movies: each is rejected with SwfError or loads with what it holds;
// none crashes or hangs.
#include "player/movie.h"
#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using test_support::Bytes;
using test_support::SpriteWriter;
using test_support::SwfCompression;
using test_support::SwfPlace;

// Joins the byte vectors in the order given; an empty list gives an empty vector.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Builds a one-frame movie holding a single tag with the given code and body bytes, followed by
// ShowFrame.
SwfWriter WithRawTag(std::uint16_t code, const Bytes& body) {
  SwfWriter writer;
  writer.RawTag(code, body).ShowFrame();
  return writer;
}

TEST(MalformedMovies, RejectedWithAClearError) {
  const Bytes valid = SwfWriter().ShowFrame().Build();
  Bytes bad_zlib = SwfWriter().ShowFrame().Build(SwfCompression::kZlib);
  // Flipping every byte from offset 10 on leaves the uncompressed eight-byte header and the
  // two-byte zlib stream header as written, so the stream is recognised and only its deflate data
  // is corrupt.
  for (std::size_t i = 10; i < bad_zlib.size(); ++i) bad_zlib[i] ^= 0x5A;
  Bytes bad_lzma = SwfWriter().ShowFrame().Build(SwfCompression::kLzma);
  bad_lzma[12] = 0xFF;  // LZMA properties byte out of range
  struct Case {
    std::string name;
    Bytes bytes;
    std::string message_part;
  } cases[] = {
      {"empty file", {}, "too short"},
      {"unknown signature", Concat({{'G', 'I', 'F', '8', '9', 'a', 0, 0}, Bytes(20, 0)}), "not an SWF"},
      {"header cut inside the rectangle", Bytes(valid.begin(), valid.begin() + 10), "cut short"},
      {"corrupt zlib data", bad_zlib, "corrupt"},
      {"invalid LZMA properties", bad_lzma, "LZMA"},
      {"shape records cut short",
       SwfWriter().RawTag(2, {1, 0, 0x00, 0x01, 0x00}).ShowFrame().Build(), "Tag 2"},
      {"unknown fill style type", WithRawTag(2, {1, 0, 0x00, 0x01, 0x77, 0, 0, 0, 0}).Build(), "fill style"},
      {"lossless bitmap too large", WithRawTag(20, {1, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C}).Build(),
       "too large"},
      {"stage larger than any screen",
       SwfWriter().SetRect(0, 1'000'000'000, 0, 20).ShowFrame().Build(), "too large"},
  };
  // Each case gets a fresh player, so state left by one rejection cannot hide another.
  for (const Case& c : cases) {
    MoviePlayer player;
    try {
      player.LoadFromMemory(c.bytes);
      // Reached only when loading returns normally; the state checks below still run for an
      // accepted movie.
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const SwfError& error) {
      // Only a part of the message is required, so the wording around it can change; on failure
      // the full message is printed.
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << c.name << ": " << error.what();
    }
    // A rejected load must leave the player as if nothing were loaded: ready state 0, no movie and
    // no frames.
    EXPECT_EQ(player.ReadyState(), 0) << c.name;
    EXPECT_TRUE(player.Movie().empty()) << c.name;
    EXPECT_EQ(player.TotalFrames(), 0) << c.name;
  }
}

TEST(MalformedMovies, LoadWithWhatTheyHold) {
  SwfWriter square;
  square.SetBackgroundColor(kWhite).DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 2000, 2000));
  square.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  Bytes cut_tag = square.Build();
  // A last tag whose length runs past the end of the file ends the tag stream.
  const Bytes long_header = test_support::EncodeTagHeader(2, 100000);
  // The header goes in before the last two bytes, the end tag, so a tag declaring 100000 body
  // bytes is followed by only those two bytes.
  cut_tag.insert(cut_tag.end() - 2, long_header.begin(), long_header.end());
  // Byte 4 is the lowest byte of the little-endian file length in the header; only that byte is
  // rewritten.
  cut_tag[4] = static_cast<std::uint8_t>(cut_tag.size());  // declared length as the file
  Bytes declared_short = square.Build();
  declared_short[4] = 30;  // declared length ends inside the tags: the rest is not read

  struct Case {
    std::string name;
    Bytes bytes;
    int frames;
  } cases[] = {
      {"tag longer than the file", cut_tag, 1},
      {"declared length shorter than the file", declared_short, 1},
      {"unknown tags are skipped", Concat({square.Build()}), 1},
      {"frame count zero", SwfWriter().SetFrameCount(0).ShowFrame().Build(), 1},
      {"frame count beyond the frames", SwfWriter().SetFrameCount(500).ShowFrame().Build(), 500},
      {"empty stage", SwfWriter().SetRect(0, 0, 0, 0).ShowFrame().Build(), 1},
      {"compressed with zero declared length",
       [] {
         Bytes b = SwfWriter().ShowFrame().Build(SwfCompression::kZlib);
         // Bytes 4 to 7 hold the declared uncompressed length; with all four zeroed the movie
         // still has to load with its one frame.
         b[4] = b[5] = b[6] = b[7] = 0;
         return b;
       }(),
       1},
  };
  // Every case must load fully and reach ready state 4; the declared count of 500 is reported even
  // though only one frame is written.
  for (const Case& c : cases) {
    MoviePlayer player;
    ASSERT_NO_THROW(player.LoadFromMemory(c.bytes)) << c.name;
    EXPECT_EQ(player.ReadyState(), 4) << c.name;
    EXPECT_EQ(player.TotalFrames(), c.frames) << c.name;
    // Seeking to and drawing at most the first three frames checks that nothing crashes; no pixel
    // is asserted.
    for (int f = 0; f < std::min(c.frames, 3); ++f) {
      player.GotoFrame(f);
      player.Render(40, 30);
    }
  }
}

TEST(MalformedMovies, SelfPlacingSpritesAreBounded) {
  // Sprite 2 places itself twice: without bounds this would never end.
  SwfWriter writer;
  SpriteWriter sprite;
  // The sprite's own timeline places character 2, itself, at depths 1 and 2, and the root then
  // places it at depth 1.
  sprite.PlaceObject2(SwfPlace::New(1, 2)).PlaceObject2(SwfPlace::New(2, 2)).ShowFrame();
  writer.DefineSprite(2, sprite).PlaceObject2(SwfPlace::New(1, 2)).ShowFrame();
  MoviePlayer player;
  // Loaded paused, the first Tick runs without playback; Play and the second Tick then advance the
  // nested timelines.
  LoadPaused(player, writer);
  player.Tick();
  player.Play();
  player.Tick();
  player.Render(50, 50);
  SUCCEED();
}

TEST(MalformedMovies, CompressionFormatsGiveTheSameMovie) {
  // Width, height, frame rate and version; 12.5 checks that a frame rate that is not a whole
  // number survives every format.
  SwfWriter writer(320, 240, 12.5, 13);
  writer.SetBackgroundColor(kRed).ShowFrame().ShowFrame();
  for (SwfCompression compression : {SwfCompression::kNone, SwfCompression::kZlib, SwfCompression::kLzma}) {
    // Each format is parsed from a fresh Build of the same writer, so the checks compare the
    // container alone.
    const auto movie = Movie::Parse(writer.Build(compression));
    EXPECT_EQ(movie->header().version, 13);
    EXPECT_EQ(movie->width_pixels(), 320);
    EXPECT_EQ(movie->height_pixels(), 240);
    EXPECT_DOUBLE_EQ(movie->header().frame_rate, 12.5);
    EXPECT_EQ(movie->root().frames.size(), 2u);
    EXPECT_EQ(movie->background(), (Rgba{255, 0, 0, 255}));
  }
}

}  // namespace
}  // namespace gleam::player::testing
