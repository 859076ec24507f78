/*
 * Wraps a MoviePlayer in a widget. Setters forward to the player and schedule a repaint.
 * paintEvent renders into a QImage the size of the widget, and a precise QTimer drives playback.
 * UpdateTimer runs the timer only while the player plays with ReadyState 4. Each tick passes the
 * real elapsed milliseconds to the player, sends the mixed sound to AudioOutput, repaints and
 * emits FrameChanged when the frame moved. audio_ exists only while sound is requested and a
 * device is available; loads and seeks drop queued sound. The context menu is built on first use
 * and its checks refreshed each time it opens.
 */
#include "converter/movie/ui/shockwave_flash.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <cmath>

namespace gleam::movie {

TShockwaveFlash::TShockwaveFlash(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel with the frame image, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TShockwaveFlash::OnTimer);
}

TShockwaveFlash::~TShockwaveFlash() = default;

void TShockwaveFlash::SetSoundOutput(bool on) {
  if (on && !audio_) audio_ = std::make_unique<AudioOutput>();
  // An AudioOutput without a device is discarded at once, so audio_ is null whenever sound cannot
  // play.
  if (!on || !audio_->available()) audio_.reset();
  player_.SetSoundEnabled(audio_ != nullptr);
  // Drains sound the player already mixed; the result is discarded so it is never played late.
  player_.TakeSound();
}

void TShockwaveFlash::SetMovie(const QString& path) {
  // State is cleared before loading, so a failed load leaves an empty control with only
  // load_error_ set.
  load_error_.clear();
  movie_path_.clear();
  player_.Unload();
  if (audio_) audio_->Clear();
  if (!path.isEmpty()) {
    movie_path_ = path;
    try {
      player_.Load(path.toStdString());
    } catch (const gleam::player::SwfError& error) {
      // A movie the player rejects is reported through LoadError() instead of throwing.
      load_error_ = QString::fromStdString(error.what());
    }
  }
  // Starts the timer when the freshly loaded movie plays and is ready.
  UpdateTimer();
  FrameWasChanged();
}

QString TShockwaveFlash::Movie() const {
  return movie_path_;
}
int TShockwaveFlash::ReadyState() const {
  return player_.ReadyState();
}
int TShockwaveFlash::TotalFrames() const {
  return player_.TotalFrames();
}
int TShockwaveFlash::CurrentFrame() const {
  return player_.CurrentFrame();
}
bool TShockwaveFlash::IsPlaying() const {
  return player_.IsPlaying();
}

void TShockwaveFlash::Play() {
  player_.Play();
  UpdateTimer();
}

void TShockwaveFlash::Stop() {
  player_.Stop();
  UpdateTimer();
}

void TShockwaveFlash::StopPlay() {
  player_.StopPlay();
  UpdateTimer();
}

void TShockwaveFlash::Back() {
  player_.Back();
  FrameWasChanged();
}

void TShockwaveFlash::Forward() {
  player_.Forward();
  FrameWasChanged();
}

void TShockwaveFlash::GotoFrame(int frame) {
  player_.GotoFrame(frame);
  // Queued sound belongs to the old position, so it is dropped.
  if (audio_) audio_->Clear();
  FrameWasChanged();
}

void TShockwaveFlash::Zoom(int percent) {
  player_.Zoom(percent);
  update();
}

void TShockwaveFlash::SetQuality(gleam::player::StageQuality quality) {
  player_.SetQuality(quality);
  update();
}

QMenu* TShockwaveFlash::ContextMenu() {
  using gleam::player::StageQuality;
  if (context_menu_ == nullptr) {
    // Parented to the widget, which deletes it; built only once.
    context_menu_ = new QMenu(this);
    quality_menu_ = context_menu_->addMenu(QStringLiteral("Quality"));
    // An exclusive action group, so checking one quality unchecks the others.
    auto* group = new QActionGroup(quality_menu_);
    const std::pair<const char*, StageQuality> items[] = {{"Low", StageQuality::kLow},
                                                          {"Medium", StageQuality::kMedium},
                                                          {"High", StageQuality::kHigh},
                                                          {"Best", StageQuality::kBest}};
    for (const auto& [text, quality] : items) {
      QAction* action = quality_menu_->addAction(QString::fromLatin1(text));
      action->setCheckable(true);
      action->setData(static_cast<int>(quality));
      group->addAction(action);
      // The init-capture copies the structured binding's value into the lambda.
      connect(action, &QAction::triggered, this, [this, quality = quality] {
        SetQuality(quality);
        emit QualityChosen(quality);
      });
    }
    mute_action_ = context_menu_->addAction(QStringLiteral("Mute"));
    mute_action_->setCheckable(true);
    // Also fires when the check is set to audio_->muted() below, which repeats the same setting.
    connect(mute_action_, &QAction::toggled, this, [this](bool checked) {
      if (audio_) audio_->SetMuted(checked);
    });
    volume_menu_ = context_menu_->addMenu(QStringLiteral("Volume"));
    auto* levels = new QActionGroup(volume_menu_);
    for (int percent : {100, 75, 50, 25, 10}) {
      QAction* level = volume_menu_->addAction(QString("%1%").arg(percent));
      level->setCheckable(true);
      level->setData(percent);
      levels->addAction(level);
      connect(level, &QAction::triggered, this, [this, percent] {
        if (audio_) audio_->SetVolume(percent / 100.0);
      });
    }
  }
  // The current quality checked; none when it is one the menu does not offer.
  for (QAction* action : quality_menu_->actions()) {
    action->setChecked(action->data().toInt() == static_cast<int>(Quality()));
  }
  // Mute and Volume are hidden while no sound plays.
  mute_action_->setVisible(audio_ != nullptr);
  volume_menu_->menuAction()->setVisible(audio_ != nullptr);
  if (audio_) {
    mute_action_->setChecked(audio_->muted());
    for (QAction* level : volume_menu_->actions()) {
      // The volume is rounded to whole percent, so 0.75 checks 75%; a level not offered checks
      // none.
      level->setChecked(std::lround(audio_->volume() * 100) == level->data().toInt());
    }
  }
  return context_menu_;
}

void TShockwaveFlash::contextMenuEvent(QContextMenuEvent* event) {
  ContextMenu()->exec(event->globalPos());
}

void TShockwaveFlash::SetScaleMode(int mode) {
  player_.SetScaleMode(mode);
  update();
}
int TShockwaveFlash::ScaleMode() const {
  return player_.ScaleMode();
}

void TShockwaveFlash::SetBGColor(const QString& text) {
  player_.SetBGColor(text.toStdString());
  update();
}
QString TShockwaveFlash::BGColor() const {
  return QString::fromStdString(player_.BGColor());
}

void TShockwaveFlash::SetBackgroundColor(int colour) {
  player_.SetBackgroundColor(colour);
  update();
}
int TShockwaveFlash::BackgroundColor() const {
  return player_.BackgroundColor();
}

void TShockwaveFlash::PaintTo(imaging::Bitmap& target) {
  player_.Paint(target);
}

void TShockwaveFlash::paintEvent(QPaintEvent*) {
  const QSize size = this->size();
  if (size.isEmpty()) return;
  // The image is reallocated only when the widget's size changes.
  if (frame_image_.size() != size) frame_image_ = QImage(size, QImage::Format_RGB32);
  player_.PaintImage(frame_image_);
  QPainter painter(this);
  painter.drawImage(0, 0, frame_image_);
}

void TShockwaveFlash::OnTimer() {
  // restart() returns the milliseconds since the last start and restarts the count, so no time
  // between ticks is lost.
  const double elapsed = static_cast<double>(clock_.restart());
  const int before = player_.CurrentFrame();
  player_.AdvanceTime(elapsed);
  if (audio_) audio_->Write(player_.TakeSound());
  // A one-frame timeline does not move, but its sprites may: repaint on every tick.
  update();
  // Compared with the frame before the tick, so the signal fires only when playback moved to
  // another frame.
  if (player_.CurrentFrame() != before) emit FrameChanged(player_.CurrentFrame());
}

void TShockwaveFlash::UpdateTimer() {
  if (player_.IsPlaying() && player_.ReadyState() == 4) {
    // Ticks at half the frame interval, so an interval of 41 ms gives 20 ms ticks; the floor of 1
    // keeps the interval positive.
    timer_.setInterval(std::max(1, player_.FrameIntervalMs() / 2));
    // The clock restarts only when the timer starts, so a running timer keeps measuring from its
    // last tick.
    if (!timer_.isActive()) {
      clock_.start();
      timer_.start();
    }
  } else {
    timer_.stop();
  }
}

void TShockwaveFlash::FrameWasChanged() {
  update();
  emit FrameChanged(player_.CurrentFrame());
}

}  // namespace gleam::movie
