// Movies that end before their End tag or their declared length play what they have and say
// how much of them there is.
#include "player/render/movie_player.h"
#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using test_support::Bytes;
using test_support::ShapeBuilder;
using test_support::SwfCompression;
using test_support::SwfFillStyle;
using test_support::SwfMatrix;
using test_support::SwfPlace;

// Four frames, a square moving right by 20 pixels a frame.
Bytes FourFrames(SwfCompression compression = SwfCompression::kNone) {
  ShapeBuilder square;
  square.AddFill(SwfFillStyle::Solid({200, 30, 30, 255}));
  square.Rect(0, 0, 400, 400, 1);
  // The stage is 100 x 40 px; frame 0 puts the square at x 0..20, y 5..25.
  SwfWriter writer(100, 40);
  writer.DefineShape(1, square);
  for (int frame = 0; frame < 4; ++frame) {
    SwfPlace place;
    place.depth = 1;
    // 400 twips is 20 px, so frame f puts the square's left edge at 20·f px and its top at 5 px.
    place.matrix = SwfMatrix::Translate(frame * 400, 100);
    // Only frame 0 names the character; later frames set move so the object already at depth 1 is
    // shifted, not replaced.
    if (frame == 0) {
      place.character = 1;
    } else {
      place.move = true;
    }
    writer.PlaceObject2(place).ShowFrame();
  }
  return writer.Build(compression);
}

// Writes the header's length field (bytes 4..7) little-endian: 0x0102 becomes 02 01 00 00.
void SetDeclaredLength(Bytes& bytes, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

std::string Notice(std::size_t read, std::size_t declared) {
  return "the movie is cut short: " + std::to_string(read) + " of " + std::to_string(declared) + " bytes";
}

TEST(CutShortMovies, PlayWhatTheyHaveAndSaySo) {
  const Bytes whole = FourFrames();
  const std::size_t size = whole.size();
  Bytes cut(whole.begin(), whole.end() - 10);  // into the last frame's PlaceObject2
  // Dropping the last two bytes removes only the End tag, and the declared length is lowered to
  // match, so the length check alone sees nothing missing.
  Bytes no_end(whole.begin(), whole.end() - 2);
  SetDeclaredLength(no_end, static_cast<std::uint32_t>(size - 2));
  Bytes long_claim = whole;
  // Every byte and the End tag are present, but the header asks for 100 more.
  SetDeclaredLength(long_claim, static_cast<std::uint32_t>(size + 100));
  Bytes zero_claim(whole.begin(), whole.end() - 10);
  SetDeclaredLength(zero_claim, 0);  // no length: only the missing End tag tells

  struct Case {
    const char* name;
    Bytes bytes;
    std::string notice;
    int frames_with_data;
  } cases[] = {
      {"whole movie", whole, "", 4},
      {"cut inside the last frame", cut, Notice(size - 10, size), 3},
      {"no End tag, length as declared", no_end, Notice(size - 2, size - 2), 4},
      {"End tag, but shorter than declared", long_claim, Notice(size, size + 100), 4},
      {"cut, with no declared length", zero_claim, Notice(size - 10, size - 10), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoviePlayer player;
    ASSERT_NO_THROW(player.LoadFromMemory(c.bytes));
    EXPECT_EQ(player.ReadyState(), 4);
    // The count comes from the header, so it stays 4 even when fewer frames arrived.
    EXPECT_EQ(player.TotalFrames(), 4);
    EXPECT_EQ(player.CutShortNotice(), c.notice);
    EXPECT_EQ(player.FramesWithData(), c.frames_with_data);
    // The frames it has are drawn: the square is red at its place in frame 0.
    player.GotoFrame(0);
    const imaging::Bitmap frame = player.Render(100, 40);
    // Pixel (10, 15) lies inside the frame-0 square; byte 2 of that 3-byte pixel must hold the
    // fill's 200.
    EXPECT_EQ(frame.row(15)[3 * 10 + 2], 200);
  }
}

TEST(CutShortMovies, CompressedMovieCountsItsInflatedBytes) {
  const Bytes whole = FourFrames(SwfCompression::kZlib);
  // A zlib movie's header declares its inflated length, the size of the same movie uncompressed.
  const std::size_t declared = FourFrames().size();
  const Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
  MoviePlayer player;
  ASSERT_NO_THROW(player.LoadFromMemory(cut));
  const std::string notice = player.CutShortNotice();
  EXPECT_TRUE(notice.starts_with("the movie is cut short: ")) << notice;
  // Only the total is fixed: how many bytes half the compressed stream inflates to is not checked.
  EXPECT_TRUE(notice.ends_with(" of " + std::to_string(declared) + " bytes")) << notice;
  EXPECT_LT(player.FramesWithData(), 4);

  MoviePlayer whole_player;
  whole_player.LoadFromMemory(whole);
  EXPECT_EQ(whole_player.CutShortNotice(), "");
}

}  // namespace
}  // namespace gleam::player::testing
