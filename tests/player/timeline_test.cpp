// Sprite timelines, seeking versus playing, masks and nested transforms.
#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using imaging::Rgb;
using test_support::SpriteWriter;
using test_support::SwfMatrix;
using test_support::SwfPlace;

// Rendered pixels are compared exactly against these values, so the square must be drawn at a
// whole-pixel position.
constexpr Rgb kRedPixel{255, 0, 0};
constexpr Rgb kWhitePixel{255, 255, 255};

// Where a 10 x 10 pixel red square is on a white 100 x 100 stage: the x of the column that
// holds it at y = 5, or -1.
int SquareColumn(MoviePlayer& player) {
  const imaging::Bitmap frame = player.Render(100, 100);
  for (int x = 0; x < 100; x += 10)
    if (frame.pixel(x + 5, 5) == kRedPixel) return x;
  return -1;
}

// A sprite (id 2) of `frames` frames that moves a red square (id 1) 10 pixels right per frame.
SpriteWriter MovingSquareSprite(int frames) {
  SpriteWriter sprite;
  // Frame 0 places the square at the origin. Frame f moves it 200×f twips, so column 10×f.
  sprite.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  for (int f = 1; f < frames; ++f) sprite.PlaceObject2(SwfPlace::Modify(1).Matrix(SwfMatrix::Translate(200 * f, 0))).ShowFrame();
  return sprite;
}

SwfWriter& DefineSquare(SwfWriter& writer) {
  // Shape 1 is a red square from 0 to 200 twips, in the top-left 10 by 10 pixels.
  return writer.SetBackgroundColor(kWhite).DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 200, 200));
}

TEST(Timeline, RootPlaysAndLoops) {
  SwfWriter writer;
  DefineSquare(writer).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  for (int f = 1; f < 4; ++f) writer.PlaceObject2(SwfPlace::Modify(1).Matrix(SwfMatrix::Translate(200 * f, 0))).ShowFrame();
  MoviePlayer player;
  player.LoadFromMemory(writer.Build());
  EXPECT_EQ(player.TotalFrames(), 4);
  EXPECT_TRUE(player.IsPlaying());
  // Four frames put the square at columns 0..30. At step 4, the movie loops back to frame 0.
  const int expected[] = {0, 10, 20, 30, 0, 10};
  for (int step = 0; step < 6; ++step) {
    EXPECT_EQ(player.CurrentFrame(), step % 4);
    EXPECT_EQ(SquareColumn(player), expected[step]) << "step " << step;
    player.Tick();
  }
  // After six ticks, the frame is 6 mod 4 = 2. Once stopped, a further tick keeps it there.
  player.StopPlay();
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 2) << "a paused player does not advance";
}

TEST(Timeline, SpritesRunTheirOwnTimelineWhileTheRootStands) {
  SwfWriter writer;
  // The root has one frame, while the 3-frame sprite loops on its own: columns 0, 10, 20, then 0
  // again.
  DefineSquare(writer).DefineSprite(2, MovingSquareSprite(3)).PlaceObject2(SwfPlace::New(1, 2)).ShowFrame();
  MoviePlayer player;
  player.LoadFromMemory(writer.Build());
  EXPECT_EQ(player.TotalFrames(), 1);
  const int expected[] = {0, 10, 20, 0, 10};
  for (int step = 0; step < 5; ++step) {
    EXPECT_EQ(SquareColumn(player), expected[step]) << "step " << step;
    player.Tick();
  }
}

TEST(Timeline, NestedSpriteTransformsCompose) {
  SwfWriter writer;
  DefineSquare(writer).DefineSprite(2, MovingSquareSprite(1));
  SpriteWriter outer;
  // The inner sprite is at the origin, the outer one moves it 400 twips, and the root moves that
  // 200 more. The total is 600 twips, which is column 30.
  outer.PlaceObject2(SwfPlace::New(1, 2).Matrix(SwfMatrix::Translate(400, 0))).ShowFrame();
  writer.DefineSprite(3, outer).PlaceObject2(SwfPlace::New(1, 3).Matrix(SwfMatrix::Translate(200, 0))).ShowFrame();
  MoviePlayer player;
  LoadPaused(player, writer);
  EXPECT_EQ(SquareColumn(player), 30);
}

// Root: frame 0 places sprite A (3 frames) at depth 1; frame 2 places sprite B at depth 2,
// 50 pixels lower.
SwfWriter SeekMovie() {
  SwfWriter writer;
  DefineSquare(writer).DefineSprite(2, MovingSquareSprite(3));
  writer.PlaceObject2(SwfPlace::New(1, 2)).ShowFrame();
  writer.ShowFrame();
  // 1000 twips is 50 pixels, so B's square is sampled at y 55.
  writer.PlaceObject2(SwfPlace::New(2, 2).Matrix(SwfMatrix::Translate(0, 1000))).ShowFrame();
  return writer;
}

int SquareColumnAt(const imaging::Bitmap& frame, int y) {
  for (int x = 0; x < 100; x += 10)
    if (frame.pixel(x + 5, y) == kRedPixel) return x;
  return -1;
}

TEST(Timeline, SeekingKeepsSpritesThatStayAndStartsNewOnesAtTheirFirstFrame) {
  MoviePlayer player;
  player.LoadFromMemory(SeekMovie().Build());
  player.Tick();
  // Sprite A has advanced with both ticks, reaching its frame 2 at column 20. B was placed on the
  // second tick, so it is still at its frame 0.
  player.Tick();  // root frame 2: A at its frame 2, B just placed at its frame 0
  imaging::Bitmap frame = player.Render(100, 100);
  EXPECT_EQ(SquareColumnAt(frame, 5), 20);
  EXPECT_EQ(SquareColumnAt(frame, 55), 0);

  player.StopPlay();
  player.GotoFrame(0);  // back: B goes, A stays placed and keeps its own frame
  frame = player.Render(100, 100);
  EXPECT_EQ(SquareColumnAt(frame, 5), 20);
  EXPECT_EQ(SquareColumnAt(frame, 55), -1);

  player.GotoFrame(2);  // forward again: B is new and starts at its first frame
  frame = player.Render(100, 100);
  EXPECT_EQ(SquareColumnAt(frame, 55), 0);
  EXPECT_EQ(player.CurrentFrame(), 2);
}

TEST(Timeline, SeekingDoesNotAdvanceSpritesButPlayingDoes) {
  MoviePlayer player;
  LoadPaused(player, SeekMovie());
  // LoadPaused keeps sprite A at its frame 0, and Forward only moves the root, so A stays at
  // column 0.
  player.Forward();
  player.Forward();
  EXPECT_EQ(player.CurrentFrame(), 2);
  EXPECT_EQ(SquareColumnAt(player.Render(100, 100), 5), 0) << "stepping with Forward leaves sprites alone";
  player.Forward();
  EXPECT_EQ(player.CurrentFrame(), 2) << "Forward stops at the last frame";
  player.Back();
  player.Back();
  player.Back();
  EXPECT_EQ(player.CurrentFrame(), 0) << "Back stops at frame 0";
  // GotoFrame clamps out-of-range frames into 0..2.
  player.GotoFrame(99);
  EXPECT_EQ(player.CurrentFrame(), 2);
  player.GotoFrame(-5);
  EXPECT_EQ(player.CurrentFrame(), 0);
}

TEST(Timeline, RemoveObjectAndReplaceByMove) {
  SwfWriter writer;
  DefineSquare(writer).DefineShape(3, RectShape(SwfFillStyle::Solid(kBlue), 0, 0, 200, 200));
  writer.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  writer.RemoveObject2(1).ShowFrame();
  writer.PlaceObject(1, 5, SwfMatrix{}).ShowFrame();
  writer.RemoveObject(1, 5).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  writer.PlaceObject2(SwfPlace::New(1, 3).Move()).ShowFrame();  // same depth, new character
  MoviePlayer player;
  LoadPaused(player, writer);
  // Per frame: red placed; removed, so white; placed again by the older place tag; that one
  // removed and the square placed at depth 1; then the blue shape replaces it at depth 1 by a
  // move.
  const Rgb expected[] = {kRedPixel, kWhitePixel, kRedPixel, kRedPixel, {0, 0, 255}};
  for (int f = 0; f < 5; ++f) {
    player.GotoFrame(f);
    EXPECT_EQ(player.Render(100, 100).pixel(5, 5), expected[f]) << "frame " << f;
  }
}

TEST(Timeline, FrameLabelsAndUndefinedCharactersAreHarmless) {
  SwfWriter writer;
  DefineSquare(writer).FrameLabel("start");
  writer.PlaceObject2(SwfPlace::New(1, 77)).PlaceObject2(SwfPlace::New(2, 1)).ShowFrame();
  MoviePlayer player;
  LoadPaused(player, writer);
  EXPECT_EQ(player.Render(100, 100).pixel(5, 5), kRedPixel);
}

TEST(Masks, ClipDepthMasksTheDepthsUpToIt) {
  // A mask covering the left half at depth 1 clips depths 2..3; depth 4 is not clipped.
  SwfWriter writer;
  // In pixels, the black mask covers x 0..50 over the full height. The red shape covers the top
  // half, and the blue shape the bottom half.
  writer.SetBackgroundColor(kWhite)
      .DefineShape(1, RectShape(SwfFillStyle::Solid(kBlack), 0, 0, 1000, 2000))
      .DefineShape(2, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 2000, 1000))
      .DefineShape(3, RectShape(SwfFillStyle::Solid(kBlue), 0, 1000, 2000, 2000));
  writer.PlaceObject2(SwfPlace::New(1, 1).ClipDepth(2))
      .PlaceObject2(SwfPlace::New(2, 2))
      .PlaceObject2(SwfPlace::New(4, 3))
      .ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  // The sample at (25,25) is red inside the mask. At (75,25), the red lies outside the mask and
  // the black mask is not drawn. At (75,75), the blue at depth 3 is beyond clip depth 2, so it is
  // not masked.
  EXPECT_TRUE(ColourNear(frame, 25, 25, {255, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 75, 25, {255, 255, 255})) << "masked out, and the mask itself is not drawn";
  EXPECT_TRUE(ColourNear(frame, 75, 75, {0, 0, 255})) << "depth above the clip depth is not masked";
}

TEST(Masks, SpriteMasksAndMasksInsideSprites) {
  SwfWriter writer;
  writer.SetBackgroundColor(kWhite)
      .DefineShape(1, RectShape(SwfFillStyle::Solid(kBlack), 0, 0, 1000, 1000))
      .DefineShape(2, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 2000, 2000));
  SpriteWriter mask_sprite;  // the mask square moved right by 50 pixels inside a sprite
  // Inside the sprite, the 50-pixel mask square sits at x 50..100, y 0..50. At depth 1 with clip
  // depth 2, it limits the full-stage red to the top-right quarter.
  mask_sprite.PlaceObject2(SwfPlace::New(1, 1).Matrix(SwfMatrix::Translate(1000, 0))).ShowFrame();
  writer.DefineSprite(3, mask_sprite);
  SpriteWriter masked;  // a sprite that masks its own content with shape 1
  // This sprite's own mask (depth 1, clip depth 5) keeps its red inside x 0..50. Placed 50 pixels
  // down, that leaves red only in the bottom-left quarter.
  masked.PlaceObject2(SwfPlace::New(1, 1).ClipDepth(5)).PlaceObject2(SwfPlace::New(2, 2)).ShowFrame();
  writer.DefineSprite(4, masked);
  writer.PlaceObject2(SwfPlace::New(1, 3).ClipDepth(2))
      .PlaceObject2(SwfPlace::New(2, 2))
      .PlaceObject2(SwfPlace::New(3, 4).Matrix(SwfMatrix::Translate(0, 1000)))
      .ShowFrame();
  const imaging::Bitmap frame = RenderFirstFrame(writer);
  // Only the top-right and bottom-left quarters are red, one from each mask.
  EXPECT_TRUE(ColourNear(frame, 75, 25, {255, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 25, 25, {255, 255, 255}));
  EXPECT_TRUE(ColourNear(frame, 25, 75, {255, 0, 0}));
  EXPECT_TRUE(ColourNear(frame, 75, 75, {255, 255, 255}));
}

}  // namespace
}  // namespace gleam::player::testing
