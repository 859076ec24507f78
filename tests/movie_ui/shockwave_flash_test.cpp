/*
 * Drives the Qt movie control end to end: loading a generated movie, seeking and grabbing its
 * picture, choosing quality and sound options from its context menu, timer-driven playback, and a
 * file that fails to load. Every test calls App() before building a widget, because Qt widgets
 * need a live application object. WriteMovie() supplies the five-frame movie the loading tests
 * share.
 */
#include "converter/movie/ui/shockwave_flash.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "tests/support/swf_writer.h"

namespace gleam::movie {
namespace {

using test_support::ShapeBuilder;
using test_support::SwfFillStyle;
using test_support::SwfMatrix;
using test_support::SwfPlace;
using test_support::SwfWriter;

QApplication& App() {
  // QApplication keeps references to argc and argv for its whole lifetime, so both are static. The
  // single application object is built on the first call and shared by every test.
  static int argc = 1;
  static char name[] = "movie_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// 20 fps, 5 frames, a green square moving right by 10 pixels a frame on red.
QString WriteMovie() {
  // The movie is 100 x 100 pixels at 20 fps. The square is 200 twips, or 10 pixels, wide, and each
  // later frame shifts it right by 200 twips, so frame f covers x from 10f to 10f + 10.
  SwfWriter writer(100, 100, 20.0);
  ShapeBuilder square;
  square.AddFill(SwfFillStyle::Solid({0, 255, 0, 255})).Rect(0, 0, 200, 200, 1);
  writer.SetBackgroundColor({255, 0, 0, 255})
      .DefineShape(1, square)
      .PlaceObject2(SwfPlace::New(1, 1))
      .ShowFrame();
  for (int f = 1; f < 5; ++f)
    writer.PlaceObject2(SwfPlace::Modify(1).Matrix(SwfMatrix::Translate(200 * f, 0))).ShowFrame();
  // One fixed temporary path, overwritten on each call.
  const auto path = std::filesystem::temp_directory_path() / "gleam_shockwave_flash.swf";
  writer.Save(path.string());
  return QString::fromStdString(path.string());
}

TEST(TShockwaveFlash, LoadsAMovieAndShowsTheCurrentFrameAtItsOwnSize) {
  App();
  TShockwaveFlash flash;
  flash.resize(200, 200);
  flash.SetScaleMode(0);
  flash.SetBGColor("0");
  flash.SetMovie(WriteMovie());
  EXPECT_EQ(flash.ReadyState(), 4);
  EXPECT_EQ(flash.TotalFrames(), 5);
  EXPECT_FALSE(flash.Movie().isEmpty());
  // Playback stops first so the timer cannot move the frame on before it is checked and grabbed.
  flash.StopPlay();
  flash.GotoFrame(2);
  EXPECT_EQ(flash.CurrentFrame(), 2);
  const QImage shown = flash.grab().toImage();
  EXPECT_EQ(shown.size(), QSize(200, 200));
  // At frame 2 the square covers movie x 20 to 30. The 200-pixel widget shows the 100-pixel movie
  // at 2x, so the square spans widget x 40 to 60: x 50 is green and x 10 is background red.
  EXPECT_EQ(QColor(shown.pixel(50, 10)), QColor(0, 255, 0)) << "square at its frame-2 place, scaled 2x";
  EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(255, 0, 0));

  imaging::Bitmap picture(100, 100);
  // PaintTo draws at the movie's own 100 x 100 size, so the same spot is pixel (25, 5).
  flash.PaintTo(picture);
  EXPECT_EQ(picture.pixel(25, 5), (imaging::Rgb{0, 255, 0}));
}

TEST(TShockwaveFlash, TheContextMenuChoosesTheQuality) {
  App();
  TShockwaveFlash flash;
  std::vector<player::StageQuality> chosen;
  QObject::connect(&flash, &TShockwaveFlash::QualityChosen,
                   [&chosen](player::StageQuality quality) { chosen.push_back(quality); });
  QMenu* quality = nullptr;
  // The Quality entry is found by its text and carries the submenu.
  for (QAction* action : flash.ContextMenu()->actions())
    if (action->text() == "Quality") quality = action->menu();
  ASSERT_NE(quality, nullptr);
  QStringList texts;
  QAction* low = nullptr;
  for (QAction* action : quality->actions()) {
    texts << action->text() + (action->isChecked() ? "*" : "");
    if (action->text() == "Low") low = action;
  }
  // High starts checked, marked here with an asterisk.
  EXPECT_EQ(texts, QStringList({"Low", "Medium", "High*", "Best"}));
  ASSERT_NE(low, nullptr);
  low->trigger();
  EXPECT_EQ(flash.Quality(), player::StageQuality::kLow);
  EXPECT_EQ(chosen, std::vector<player::StageQuality>{player::StageQuality::kLow});
  // A quality set from outside shows as checked the next time the menu opens.
  flash.SetQuality(player::StageQuality::kBest);
  // Asking for the menu again refreshes the checks on the same action objects, so the low and
  // quality pointers taken earlier stay valid.
  flash.ContextMenu();
  EXPECT_FALSE(low->isChecked());
  EXPECT_TRUE(quality->actions().back()->isChecked());
}

TEST(TShockwaveFlash, SoundControlsAppearOnlyWhileSoundCanBeHeard) {
  App();
  TShockwaveFlash flash;
  // Lists the visible menu entries other than Quality, which are the sound controls.
  const auto sound_entries_shown = [&flash] {
    QStringList shown;
    for (QAction* action : flash.ContextMenu()->actions())
      if (action->isVisible() && action->text() != "Quality") shown << action->text();
    return shown;
  };
  EXPECT_TRUE(sound_entries_shown().isEmpty()) << "the capture instance has no sound";
  flash.SetSoundOutput(true);
  // With no audio device the output stays off, so the test takes whichever branch the machine
  // allows.
  if (flash.audio() == nullptr) {
    // No audio device: the movie plays silently and nothing is mixed for it.
    EXPECT_FALSE(flash.player().SoundEnabled());
    EXPECT_TRUE(sound_entries_shown().isEmpty());
  } else {
    EXPECT_TRUE(flash.player().SoundEnabled());
    EXPECT_EQ(sound_entries_shown(), QStringList({"Mute", "Volume"}));
    // Relies on Mute being the second action, after Quality.
    QAction* mute = flash.ContextMenu()->actions()[1];
    mute->trigger();
    EXPECT_TRUE(flash.audio()->muted());
  }
  // Turning output off hides the controls again in either branch.
  flash.SetSoundOutput(false);
  EXPECT_FALSE(flash.player().SoundEnabled());
  EXPECT_TRUE(sound_entries_shown().isEmpty());
}

TEST(TShockwaveFlash, PlaysInRealTimeOnItsTimer) {
  App();
  TShockwaveFlash flash;
  flash.resize(50, 50);
  flash.SetMovie(WriteMovie());
  ASSERT_TRUE(flash.IsPlaying());
  QSignalSpy changes(&flash, &TShockwaveFlash::FrameChanged);
  QElapsedTimer clock;
  clock.start();
  while (flash.CurrentFrame() < 3 && clock.elapsed() < 5000) QTest::qWait(10);
  EXPECT_GE(flash.CurrentFrame(), 3) << "20 fps reaches frame 3 in about 150 ms";
  EXPECT_GE(changes.count(), 3);
  flash.StopPlay();
  const int paused_at = flash.CurrentFrame();
  // This is three frame periods of 50 ms, and a stopped control must not advance during them.
  QTest::qWait(150);
  EXPECT_EQ(flash.CurrentFrame(), paused_at);
}

TEST(TShockwaveFlash, AFileThatIsNotAMovieLeavesTheControlEmpty) {
  App();
  const auto path = std::filesystem::temp_directory_path() / "gleam_not_a_movie.swf";
  { std::ofstream(path) << "This is plain text, not a movie."; }
  TShockwaveFlash flash;
  flash.SetMovie(QString::fromStdString(path.string()));
  EXPECT_NE(flash.ReadyState(), 4);
  EXPECT_EQ(flash.TotalFrames(), 0);
  EXPECT_FALSE(flash.LoadError().isEmpty());
  EXPECT_FALSE(flash.IsPlaying());
  flash.resize(30, 30);
  // With nothing loaded, the control paints black.
  EXPECT_EQ(QColor(flash.grab().toImage().pixel(5, 5)), QColor(0, 0, 0));
  // An empty path clears the movie name.
  flash.SetMovie("");
  EXPECT_TRUE(flash.Movie().isEmpty());
}

}  // namespace
}  // namespace gleam::movie
