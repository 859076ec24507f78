// The player operations the converter relies on: load, frames, play state, scaling, colours,
// painting and real-time ticking.
#include <filesystem>

#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

using imaging::Rgb;
using test_support::SwfPlace;

// A 200 x 100 stage with a red background and a blue square over its right half.
SwfWriter WideMovie(double frame_rate = 24.0) {
  // Stage size is in pixels; the shape coordinates below are in twips at 20 per pixel, so
  // 2000..4000 by 0..2000 covers pixels 100..200 by 0..100, the right half.
  SwfWriter writer(200, 100, frame_rate);
  writer.SetBackgroundColor(kRed).DefineShape(1, RectShape(SwfFillStyle::Solid(kBlue), 2000, 0, 4000, 2000));
  // Three ShowFrame tags give the three frames that TotalFrames reports; the square is placed once
  // and stays on every frame.
  writer.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame().ShowFrame().ShowFrame();
  return writer;
}

TEST(MoviePlayer, LoadsAFileAndReportsTheMovie) {
  const auto path = std::filesystem::temp_directory_path() / "gleam_player_load.swf";
  WideMovie(12.0).Save(path.string(), test_support::SwfCompression::kZlib);
  MoviePlayer player;
  EXPECT_EQ(player.ReadyState(), 0);
  EXPECT_TRUE(player.Movie().empty());
  player.Load(path.string());
  EXPECT_EQ(player.ReadyState(), 4);
  EXPECT_EQ(player.Movie(), path.string());
  EXPECT_EQ(player.TotalFrames(), 3);
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_TRUE(player.IsPlaying()) << "a loaded movie plays, as the control does";
  EXPECT_EQ(player.FrameWidth(), 200);
  EXPECT_EQ(player.FrameHeight(), 100);
  EXPECT_DOUBLE_EQ(player.FrameRate(), 12.0);
  // At 12 frames per second the interval is 1000 / 12 = 83.3 ms, reported as the whole number 83.
  EXPECT_EQ(player.FrameIntervalMs(), 83);
  EXPECT_EQ(player.BGColor(), "FF0000");
  EXPECT_THROW(player.Load("/nonexistent/movie.swf"), SwfError);
  EXPECT_EQ(player.ReadyState(), 0) << "a failed load leaves the player empty";
}

TEST(MoviePlayer, PlayStopAndPause) {
  MoviePlayer player;
  player.LoadFromMemory(WideMovie().Build());
  // The movie plays from load, so it is stopped first to show that Play turns playing back on.
  player.StopPlay();
  EXPECT_FALSE(player.IsPlaying());
  player.Play();
  EXPECT_TRUE(player.IsPlaying());
  // A tick while playing advances exactly one frame, from 0 to 1.
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 1);
  player.Stop();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.CurrentFrame(), 1) << "Stop keeps the current frame";
  player.GotoFrame(2);
  EXPECT_FALSE(player.IsPlaying()) << "GotoFrame keeps the play state";
}

TEST(MoviePlayer, AdvanceTimeTicksOncePerFrameInterval) {
  MoviePlayer player;
  player.LoadFromMemory(WideMovie(10.0).Build());  // 100 ms per frame
  player.AdvanceTime(99.0);
  EXPECT_EQ(player.CurrentFrame(), 0);
  // Time accumulates between calls: 99 + 2 = 101 ms passes the 100 ms interval once, leaving 1 ms.
  player.AdvanceTime(2.0);
  EXPECT_EQ(player.CurrentFrame(), 1);
  // 1 + 150 = 151 ms gives only one tick, not two, and leaves 51 ms.
  player.AdvanceTime(150.0);
  EXPECT_EQ(player.CurrentFrame(), 2);
  // 51 + 50 = 101 ms gives one more tick, which wraps from the last frame back to 0.
  player.AdvanceTime(50.0);
  EXPECT_EQ(player.CurrentFrame(), 0) << "the root loops at its end";
  player.StopPlay();
  // While stopped, no amount of time advances the frame.
  player.AdvanceTime(1000.0);
  EXPECT_EQ(player.CurrentFrame(), 0);
}

TEST(MoviePlayer, ScaleModesFitTheStageIntoThePicture) {
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  MoviePlayer player;
  player.LoadFromMemory(WideMovie().Build());
  // Show all (0): a 200 x 100 stage in 100 x 100 is scaled to 100 x 50 and centred, the
  // background colour around it.
  imaging::Bitmap frame = player.Render(100, 100);
  // The stage scaled to 100 x 50 fills rows 25..74, so at row 50, x 25 is in its red left half and
  // x 75 in the blue square.
  EXPECT_EQ(frame.pixel(25, 50), red);
  EXPECT_EQ(frame.pixel(75, 50), blue);
  EXPECT_EQ(frame.pixel(75, 10), red) << "letterbox band in the background colour";
  // Exact fit (2): stretched.
  player.SetScaleMode(2);
  frame = player.Render(100, 100);
  // Stretched to 100 x 100, the square covers x 50..99 on every row, including row 10.
  EXPECT_EQ(frame.pixel(75, 10), blue);
  // No border (1): fills the picture, cut off at the sides.
  player.SetScaleMode(1);
  frame = player.Render(100, 100);
  // The scale is max(100/200, 100/100) = 1, so the stage is drawn at full size and shifted 50
  // pixels left: picture x 40 is stage x 90 (red) and x 60 is stage x 110 (blue).
  EXPECT_EQ(frame.pixel(40, 50), red);
  EXPECT_EQ(frame.pixel(60, 50), blue);
  // No scale (3): one movie pixel per picture pixel, centred.
  player.SetScaleMode(3);
  frame = player.Render(400, 100);
  // In a 400-wide picture the 200-wide stage starts at x 100, so x 150 is stage x 50 (red) and x
  // 250 is stage x 150 (blue).
  EXPECT_EQ(frame.pixel(150, 50), red);
  EXPECT_EQ(frame.pixel(250, 50), blue);
  // A mode outside 0..3 is not kept; the mode falls back to 0, show all.
  player.SetScaleMode(7);
  EXPECT_EQ(player.ScaleMode(), 0);
}

TEST(MoviePlayer, AStageOfFractionalPixelsIsDrawnAtScaleOneAtItsWholePixelSize) {
  // 100.65 x 100.65 pixels: the stage is 100 x 100, its corner at the header's corner, and a
  // square over pixels 50..99 ends exactly at the picture's edge instead of being shrunk.
  SwfWriter writer;
  writer.SetRect(0, 2013, 0, 2013).SetBackgroundColor(kRed);
  // In pixels the square spans 50..100, so its last column is 99, the stage's last column.
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kBlue), 1000, 1000, 2000, 2000));
  writer.PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  MoviePlayer player;
  player.SetQuality(StageQuality::kLow);
  LoadPaused(player, writer);
  ASSERT_EQ(player.FrameWidth(), 100);
  const imaging::Bitmap frame = player.Render(player.FrameWidth(), player.FrameHeight());
  for (const int at : {50, 99}) EXPECT_EQ(frame.pixel(at, at), (Rgb{0, 0, 255})) << at;
  EXPECT_EQ(frame.pixel(49, 49), (Rgb{255, 0, 0}));
}

TEST(MoviePlayer, ZoomZeroShowsTheWholeMovieAgain) {
  MoviePlayer player;
  player.LoadFromMemory(WideMovie().Build());
  player.Zoom(50);
  imaging::Bitmap frame = player.Render(200, 100);
  EXPECT_EQ(frame.pixel(2, 50), (Rgb{255, 0, 0}));
  EXPECT_EQ(frame.pixel(105, 50), (Rgb{0, 0, 255})) << "zoomed in around the centre";
  player.Zoom(0);
  MoviePlayer unzoomed;
  unzoomed.LoadFromMemory(WideMovie().Build());
  // After Zoom(0) the picture must match a player that was never zoomed, pixel for pixel.
  EXPECT_EQ(player.Render(200, 100), unzoomed.Render(200, 100));
}

TEST(MoviePlayer, BackgroundColourProperties) {
  MoviePlayer player;
  player.SetBGColor("00FF00");  // before a load: the movie's own colour wins
  player.LoadFromMemory(WideMovie().Build());
  EXPECT_EQ(player.BGColor(), "FF0000");
  // The numeric setter overrides the movie's colour once a movie is loaded.
  player.SetBackgroundColor(0x00FF00);
  EXPECT_EQ(player.BackgroundColor(), 0x00FF00);
  EXPECT_EQ(player.Render(100, 100).pixel(25, 50), (Rgb{0, 255, 0}));
  // Setting -1 brings back the movie's own red.
  player.SetBackgroundColor(-1);
  EXPECT_EQ(player.Render(100, 100).pixel(25, 50), (Rgb{255, 0, 0}));
  // A leading '#' is accepted and is not kept in the value read back.
  player.SetBGColor("#0000FF");
  EXPECT_EQ(player.BGColor(), "0000FF");
  // A string that is not a colour brings back the movie's colour, not the green or blue set
  // earlier.
  player.SetBGColor("not a colour");
  EXPECT_EQ(player.BGColor(), "FF0000");
}

TEST(MoviePlayer, PaintsInto24BitBitmapsOfAnySize) {
  MoviePlayer player;
  // With no movie loaded the picture is overwritten with black, replacing the grey fill.
  imaging::Bitmap empty_player_picture(4, 4);
  empty_player_picture.fill({9, 9, 9});
  player.Paint(empty_player_picture);
  EXPECT_EQ(empty_player_picture.pixel(1, 1), (Rgb{0, 0, 0})) << "no movie paints black";

  player.LoadFromMemory(WideMovie().Build());
  // The sizes include one-pixel strips and pictures larger than the stage; painting keeps each
  // picture's size.
  for (auto [w, h] : {std::pair{1, 1}, {7, 1}, {1, 7}, {301, 301}, {2000, 1000}}) {
    imaging::Bitmap picture(w, h);
    player.Paint(picture);
    EXPECT_EQ(picture.width(), w);
  }
  imaging::Bitmap indexed(10, 10, imaging::PixelFormat::Indexed8);
  // A picture in another pixel format comes back as 24-bit BGR.
  player.Paint(indexed);
  EXPECT_EQ(indexed.format(), imaging::PixelFormat::Bgr24);
  imaging::Bitmap nothing;
  // An empty bitmap stays empty, with no size imposed on it.
  player.Paint(nothing);
  EXPECT_TRUE(nothing.empty());
}

}  // namespace
}  // namespace gleam::player::testing
