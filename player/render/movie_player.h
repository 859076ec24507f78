#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "player/script_engine.h"
#include "player/script_environment.h"
#include "player/media/media_error.h"
#include "player/stage_quality.h"
#include "player/swf_error.h"

class QImage;
class QColor;

namespace gleam::media {
class MovieSound;
}

namespace gleam::player {

class Movie;
class Stage;
class Renderer;

// How the stage is fitted into the output picture (the control's ScaleMode values).
enum class ScaleModeKind {
  kShowAll = 0,   // scaled to fit, aspect kept, centred, background colour around it
  kNoBorder = 1,  // scaled to fill, aspect kept, centred, the overflow cut off
  kExactFit = 2,  // stretched to the picture
  kNoScale = 3,   // one movie pixel per picture pixel, centred
};

// The movie player the converter drives in place of the Flash control: one movie, its
// timeline state, and rendering of the current frame at any size. Frames are numbered from
// 0 to TotalFrames() - 1. Real-time playing is driven from outside: a caller's timer calls
// Tick() once per frame interval (FrameIntervalMs()) or AdvanceTime() with the time passed.
// Everything runs on the caller's thread.
class MoviePlayer {
 public:
  MoviePlayer();
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Loads a movie file (FWS, CWS or ZWS). On success ReadyState() is 4, the movie shows
  // frame 0 and is playing (as the control does after a load). On failure throws SwfError
  // with a readable message; the player is then empty (ReadyState() 0, Movie() empty).
  void Load(const std::string& path);
  void LoadFromMemory(std::vector<std::uint8_t> bytes, const std::string& name = "memory");
  void Unload();
  // What the scripts of the next movie loaded see of the world: trace and warning output, the
  // wall clock. The movie's path is filled in by Load.
  void SetScriptEnvironment(ScriptEnvironment environment) { environment_ = std::move(environment); }

  // The path of the loaded movie; empty when none is loaded.
  const std::string& Movie() const { return path_; }
  // The parsed movie; nullptr when none is loaded.
  const class Movie* ParsedMovie() const { return movie_.get(); }
  // 4 when a movie is loaded and usable, 0 otherwise.
  int ReadyState() const;

  int TotalFrames() const;
  int CurrentFrame() const;
  bool IsPlaying() const { return playing_; }

  void Play();      // starts playing from the current frame
  void Stop();      // stops playing; the current frame stays
  void StopPlay();  // pauses playing; the current frame stays
  void Back();      // one frame back (stays at frame 0)
  void Forward();   // one frame forward (stays at the last frame)
  // Shows frame `frame` at once (clamped to the movie), as a go-to from outside the movie: the
  // frame's scripts run. The playing state is kept.
  void GotoFrame(int frame);

  // Advances every timeline by one frame when playing; the root loops at its end.
  void Tick();
  // Accumulates `milliseconds` of real time and ticks once per elapsed frame interval.
  void AdvanceTime(double milliseconds);

  // Sound: off until enabled. While on, each frame the movie shows by playing (the first
  // frame after a load, then every tick) adds one frame interval of its mixed sound, 44.1 kHz
  // stereo interleaved 16-bit samples, to a buffer that TakeSound() empties.
  void SetSoundEnabled(bool enabled);
  bool SoundEnabled() const { return sound_enabled_; }
  std::vector<std::int16_t> TakeSound();
  // Problems with the movie's sound and video go to `sink`, each once (by default one line
  // on standard error each).
  void SetMediaProblemSink(media::ProblemReport::Sink sink) { problems_.SetSink(std::move(sink)); }
  const media::ProblemReport& MediaProblems() const { return problems_; }

  // Zoom(0) shows the whole movie area again; Zoom(p) with p > 0 zooms in to p percent of
  // the current view's area around its centre.
  void Zoom(int percent);

  // The stage quality frames are drawn at (the control's Quality2); high unless set. A load
  // keeps it.
  void SetQuality(StageQuality quality) { quality_ = quality; }
  StageQuality Quality() const { return quality_; }

  void SetScaleMode(int mode);  // 0..3, see ScaleModeKind; other values act as 0
  int ScaleMode() const { return static_cast<int>(scale_mode_); }

  // The control's background colour properties. BackgroundColor: -1 = the movie's own
  // colour, otherwise 0xRRGGBB that replaces it. BGColor: a hex text "RRGGBB" (or "#RRGGBB")
  // that replaces the movie's colour; a later load restores the movie's own colour.
  void SetBackgroundColor(int colour);
  int BackgroundColor() const { return background_colour_; }
  void SetBGColor(const std::string& text);
  std::string BGColor() const;  // the colour in effect, as "RRGGBB"

  double FrameRate() const;     // frames per second from the header (at least 1)
  int FrameIntervalMs() const;  // 1000 / FrameRate(), rounded, at least 1
  int FrameWidth() const;       // stage width in pixels (header rectangle div 20)
  int FrameHeight() const;      // stage height in pixels
  int SwfVersion() const;
  // "the movie is cut short: N of M bytes" when the movie ends before its End tag or its
  // declared length (it plays what it has); empty for a whole movie or none.
  std::string CutShortNotice() const;
  // The frames the movie's data describes: all of them for a whole movie; for a cut one,
  // those whose end was read (the frames after them show nothing new).
  int FramesWithData() const;

  // Renders the current frame into `target` at the target's size (24-bit B,G,R) with the
  // control's scaling. An empty target is left alone; with no movie the picture is black.
  void Paint(imaging::Bitmap& target);
  imaging::Bitmap Render(int width, int height);
  // The same into a QImage (Format_RGB32) for widgets.
  void PaintImage(QImage& target);
  // Renders the current frame without the stage background: `colour` gets the straight
  // (not premultiplied) colours, `alpha` one byte per pixel (0 clear, 255 opaque), row 0 at
  // the top. With no movie the picture is clear.
  void PaintWithAlpha(imaging::Bitmap& colour, std::vector<std::uint8_t>& alpha);

 private:
  std::string path_;
  std::unique_ptr<class Movie> movie_;
  std::unique_ptr<Stage> stage_;
  std::unique_ptr<ScriptEngine> engine_;  // after stage_: it goes first
  std::unique_ptr<Renderer> renderer_;
  ScriptEnvironment environment_;
  bool playing_ = false;
  double pending_ms_ = 0.0;
  double zoom_ = 1.0;
  ScaleModeKind scale_mode_ = ScaleModeKind::kShowAll;
  StageQuality quality_ = kDefaultStageQuality;
  int background_colour_ = -1;
  int bgcolor_override_ = -1;
  media::ProblemReport problems_;
  bool sound_enabled_ = false;
  std::unique_ptr<media::MovieSound> sound_;
  std::vector<std::int16_t> sound_out_;
  void StartSound();
  void MixFrame();  // one frame interval of the sound, with the scripts' settings
  // Draws the current view into `target` over `background` (which may be clear).
  void PaintView(QImage& target, QColor background);
  void AfterTick();
};

}  // namespace gleam::player
