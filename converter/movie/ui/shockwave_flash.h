#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "converter/movie/ui/audio_output.h"
#include "imaging/bitmap.h"
#include "player/render/movie_player.h"

namespace gleam::movie {

// The player control of the main window: a widget over gleam::player::MoviePlayer that shows
// the current frame at the widget's own size and plays in real time on a GUI-thread timer
// at the movie's frame rate. The operations keep the names of the Flash control's.
class TShockwaveFlash : public QWidget {
  Q_OBJECT

 public:
  explicit TShockwaveFlash(QWidget* parent = nullptr);
  ~TShockwaveFlash() override;

  // Setting Movie loads the file, as the control does: a file that is not a usable movie
  // does not throw; it leaves the control empty with ReadyState() 0 and TotalFrames() 0,
  // and LoadError() tells why. Setting an empty text unloads. A loaded movie plays at once.
  void SetMovie(const QString& path);
  QString Movie() const;
  int ReadyState() const;
  QString LoadError() const { return load_error_; }

  int TotalFrames() const;
  int CurrentFrame() const;
  bool IsPlaying() const;
  void Play();
  void Stop();
  void StopPlay();
  void Back();
  void Forward();
  void GotoFrame(int frame);
  void Zoom(int percent);

  // The stage quality the control draws at (high unless set).
  void SetQuality(gleam::player::StageQuality quality);
  gleam::player::StageQuality Quality() const { return player_.Quality(); }

  // The control's right-click menu: a "Quality" submenu with Low, Medium, High and Best, the
  // current one checked; choosing one sets it and emits QualityChosen. While the control
  // plays sound, "Mute" and a "Volume" submenu follow.
  QMenu* ContextMenu();

  void SetScaleMode(int mode);
  int ScaleMode() const;
  void SetBGColor(const QString& text);
  QString BGColor() const;
  void SetBackgroundColor(int colour);
  int BackgroundColor() const;

  // Paints the current frame into `target` at (0, 0) at the target's size; callers pass a
  // 24-bit bitmap of the control's size.
  void PaintTo(imaging::Bitmap& target);

  gleam::player::MoviePlayer& player() { return player_; }

  // Plays the movie's sound while it plays (the preview does; the capture instance stays
  // silent). Without an audio device the movie plays silently and the player mixes nothing.
  void SetSoundOutput(bool on);
  AudioOutput* audio() { return audio_.get(); }

 signals:
  // Emitted after the shown frame changed (a tick, a step or a seek).
  void FrameChanged(int frame);
  // Emitted after the user chose a quality in the context menu.
  void QualityChosen(gleam::player::StageQuality quality);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnTimer();
  void UpdateTimer();
  void FrameWasChanged();

  gleam::player::MoviePlayer player_;
  QTimer timer_;
  QElapsedTimer clock_;
  QImage frame_image_;
  QString movie_path_;
  QString load_error_;
  QMenu* context_menu_ = nullptr;
  QMenu* quality_menu_ = nullptr;
  QAction* mute_action_ = nullptr;
  QMenu* volume_menu_ = nullptr;
  std::unique_ptr<AudioOutput> audio_;
};

}  // namespace gleam::movie
