// Playback buttons, the timeline strip with its markers, and the typed start and end frames.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVariant>

#include "converter/app/frame_geometry.h"
#include "converter/app/main_window.h"
#include "converter/app/timeline_hook.h"

namespace gleam::app {
namespace {

// X offset inside the strip where the played part begins. Mouse x on the strip is converted to a
// frame after subtracting it.
constexpr int kPlayedStartX = 6;

// A range marker: a small panel that takes the mouse (and so holds it while a button is
// down), its picture letting every mouse event through to it.
class TMarkerPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  // Each press, move and release is accepted by the panel itself. The picture label is transparent
  // to the mouse, so events over it reach the panel, where TimelineMouseHook::eventFilter can see
  // them.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// Creates an 11x18 marker at x = left, y = 412, with the art as its picture, and hands that
// picture label back through image.
QFrame* MakeMarker(QWidget* parent, const char* name, QLabel*& image, const char* image_name, const char* art,
                   int left, const QString& hint) {
  auto* panel = new TMarkerPanel(parent);
  panel->setObjectName(name);
  panel->setGeometry(left, 412, 11, 18);
  panel->setFrameShape(QFrame::NoFrame);
  image = new QLabel(panel);
  image->setObjectName(image_name);
  image->setGeometry(0, 0, 11, 18);
  image->setPixmap(ArtPixmap(QString::fromLatin1(art)));
  image->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel->setToolTip(hint);
  return panel;
}

// Creates a colon label just left of a 41-pixel frame edit at y 448 and stores popup in the edit's
// "popupMenu" property.
QLineEdit* MakeFrameEdit(QWidget* parent, const char* name, int left, QMenu* popup) {
  auto* colon = new QLabel(QStringLiteral(":"), parent);
  colon->setObjectName(QString::fromLatin1(name) + "_colon");
  colon->setGeometry(left - 6, 448, 6, 17);
  colon->setAlignment(Qt::AlignCenter);
  auto* edit = new QLineEdit(QStringLiteral("0"), parent);
  edit->setObjectName(name);
  edit->setGeometry(left, 448, 41, 17);
  edit->setFrame(false);
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  // The context menu is PopupMenu1, which has no items: the standard edit menu never shows.
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  edit->setProperty("popupMenu", QVariant::fromValue(static_cast<QObject*>(popup)));
  return edit;
}

}  // namespace

void TForm1::BuildTimeline() {
  struct ButtonSpec {
    TVellButton** button;
    const char* name;
    const char* art;
    int left;
    const char* hint;
    void (TForm1::*handler)();
  };
  const ButtonSpec specs[] = {
      {&PLAY_BUTTON, "PLAY_BUTTON", "button_play.png", 34, "Play", &TForm1::PLAY_BUTTONClick},
      {&PAUSE_BUTTON, "PAUSE_BUTTON", "button_pause.png", 74, "Pause", &TForm1::PAUSE_BUTTONClick},
      {&STOP_BUTTON, "STOP_BUTTON", "button_stop.png", 114, "Stop", &TForm1::STOP_BUTTONClick},
      {&PREV_BUTTON, "PREV_BUTTON", "button_prev.png", 154, "Previous frame", &TForm1::PREV_BUTTONClick},
      {&NEXT_BUTTON, "NEXT_BUTTON", "button_next.png", 194, "Next frame", &TForm1::NEXT_BUTTONClick},
      {&CAP_BUTTON, "CAP_BUTTON", "button_capture.png", 234, "Capture", &TForm1::CAP_BUTTONClick},
  };
  for (const ButtonSpec& entry : specs) {
    auto* button = new TVellButton(this);
    button->setObjectName(entry.name);
    button->setPicture(ArtPixmap(QString::fromLatin1(entry.art)), true);
    button->setGeometry(entry.left, 423, 34, 31);
    button->setToolTip(QString::fromLatin1(entry.hint));
    // The member-function pointer from the table is connected directly, and the new button is
    // written back through entry.button.
    connect(button, &TVellButton::clicked, this, entry.handler);
    *entry.button = button;
  }

  // Image1 is copied as the base of each repaint. Image2 is drawn once per pixel column of the
  // played part.
  Image1 = ArtPixmap("timeline_strip.png");
  Image2 = ArtPixmap("timeline_played.png");
  PaintBox1 = new TTimelineStrip(this);
  PaintBox1->setObjectName("PaintBox1");
  PaintBox1->setGeometry(282, 431, 219, 15);
  connect(PaintBox1, &TTimelineStrip::pressedAt, this, &TForm1::PaintBox1MouseDown);

  work_image = new QLabel(this);
  work_image->setObjectName("work_image");
  work_image->setGeometry(293, 419, 195, 4);
  work_image->setPixmap(ArtPixmap("work_bar.png"));
  work_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The work bar stays hidden until OPEN_BUTTONClick shows it for a loaded movie.
  work_image->hide();

  Panel1 = MakeMarker(this, "Panel1", Image3, "Image3", "marker_start.png", kTimelineLeft, "Start");
  Panel2 = MakeMarker(this, "Panel2", Image4, "Image4", "marker_end.png", kTimelineRight, "End");

  SpeedButton1 = new QPushButton(QStringLiteral("StartFrame"), this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setGeometry(284, 448, 58, 16);
  SpeedButton1->setToolTip(QStringLiteral("Set Start"));
  SpeedButton1->setCursor(Qt::DragCopyCursor);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  SpeedButton2 = new QPushButton(QStringLiteral("EndFrame"), this);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setGeometry(393, 448, 58, 16);
  SpeedButton2->setToolTip(QStringLiteral("Set End"));
  SpeedButton2->setCursor(Qt::DragCopyCursor);
  SpeedButton2->setFocusPolicy(Qt::NoFocus);
  connect(SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TForm1::SpeedButton2Click);

  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu1");
  SS_EDIT = MakeFrameEdit(this, "SS_EDIT", 349, popup);
  ES_EDIT = MakeFrameEdit(this, "ES_EDIT", 457, popup);
  connect(SS_EDIT, &QLineEdit::textChanged, this, &TForm1::SS_EDITChange);
  connect(ES_EDIT, &QLineEdit::textChanged, this, &TForm1::ES_EDITChange);
  // Only digits can be typed (SH_EDITKeyPress); Delete and overtyping still remove digits.
  const QRegularExpression digits(QStringLiteral("[0-9]*"));
  SS_EDIT->setValidator(new QRegularExpressionValidator(digits, SS_EDIT));
  ES_EDIT->setValidator(new QRegularExpressionValidator(digits, ES_EDIT));

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // While playing, Timer1Timer polls the preview every 30 ms.
  Timer1->setInterval(30);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

// Rebuilds the strip from a fresh copy of Image1 on each call. With no movie or a one-frame movie,
// the strip gets an empty pixmap instead.
void TForm1::RepaintTimeline() {
  if (!player_ready || last_frame == 0) {
    PaintBox1->setComposed({});
    return;
  }
  QPixmap timeline_bitmap = Image1;
  const std::int64_t e = TimelineOffset(current_frame, last_frame);
  // A negative offset draws no played part. Otherwise Image2 is drawn at every x from 6 to 6 plus
  // the offset, capped at the bitmap width.
  if (e >= 0) {
    QPainter painter(&timeline_bitmap);
    const std::int64_t last_x = std::min<std::int64_t>(kPlayedStartX + e, timeline_bitmap.width());
    for (std::int64_t x = kPlayedStartX; x <= last_x; ++x) painter.drawPixmap(static_cast<int>(x), 0, Image2);
  }
  PaintBox1->setComposed(timeline_bitmap);
}

// The text is set under edit_guard, so the edits' change handlers ignore it. An equal text is not
// rewritten, so no textChanged is emitted. The guard is cleared on exit whatever it was before.
void TForm1::WriteGuarded(QLineEdit* edit, const QString& text) {
  edit_guard = true;
  if (edit->text() != text) edit->setText(text);
  edit_guard = false;
}

// The bar starts one marker width (11 pixels) right of the start marker and is as wide as the gap
// between the two markers.
void TForm1::PlaceWorkImage() {
  work_image->setGeometry(Panel1->x() + 11, work_image->y(), Panel2->x() - Panel1->x(), work_image->height());
}

// A click seeks the preview to the frame under the pointer. Its number goes into SS_EDIT under the
// guard, so the click does not move the start frame.
void TForm1::PaintBox1MouseDown(int x) {
  if (!player_ready || last_frame == 0 || x - kPlayedStartX < 0 || flash_preview == nullptr) return;
  current_frame = TimelineFrame(x - kPlayedStartX, last_frame);
  flash_preview->GotoFrame(static_cast<int>(current_frame));
  RepaintTimeline();
  WriteGuarded(SS_EDIT, QString::number(current_frame));
}

// At or past end_frame, playback restarts from start_frame. The timer then tracks the position and
// stops at end_frame.
void TForm1::PLAY_BUTTONClick() {
  if (flash_preview == nullptr) return;
  if (flash_preview->CurrentFrame() >= end_frame) flash_preview->GotoFrame(static_cast<int>(start_frame));
  flash_preview->Play();
  Timer1->start();
}

void TForm1::PAUSE_BUTTONClick() {
  if (flash_preview == nullptr) return;
  flash_preview->StopPlay();
  Timer1->stop();
}

// Unlike Pause, Stop also rewinds to start_frame and updates SS_EDIT and the strip.
void TForm1::STOP_BUTTONClick() {
  if (flash_preview == nullptr) return;
  flash_preview->Stop();
  Timer1->stop();
  flash_preview->GotoFrame(static_cast<int>(start_frame));
  current_frame = start_frame;
  WriteGuarded(SS_EDIT, QString::number(current_frame));
  RepaintTimeline();
}

void TForm1::PREV_BUTTONClick() {
  if (player_ready && flash_preview != nullptr) flash_preview->Back();
}

void TForm1::NEXT_BUTTONClick() {
  if (player_ready && flash_preview != nullptr) flash_preview->Forward();
}

// Each tick copies the preview's frame into current_frame and SS_EDIT, under the guard. Playback
// halts once end_frame is reached.
void TForm1::Timer1Timer() {
  if (flash_preview == nullptr) {
    Timer1->stop();
    return;
  }
  current_frame = flash_preview->CurrentFrame();
  WriteGuarded(SS_EDIT, QString::number(current_frame));
  RepaintTimeline();
  if (current_frame >= end_frame) {
    Timer1->stop();
    flash_preview->StopPlay();
  }
}

// Sets the start to the preview's current frame and moves the start marker to its strip offset
// from kTimelineLeft.
void TForm1::SpeedButton1Click() {
  if (last_frame == 0 || flash_preview == nullptr) return;
  current_frame = flash_preview->CurrentFrame();
  if (current_frame <= flash_preview->TotalFrames() - 1) {
    start_frame = flash_preview->CurrentFrame();
    Panel1->move(static_cast<int>(TimelineOffset(start_frame, last_frame)) + kTimelineLeft, Panel1->y());
    PlaceWorkImage();
    RefreshRange();
    RepaintTimeline();
  }
}

void TForm1::SpeedButton2Click() {
  if (last_frame == 0 || flash_preview == nullptr) return;
  current_frame = flash_preview->CurrentFrame();
  // Frame 0 is refused as an end frame.
  if (current_frame > 0) {
    end_frame = flash_preview->CurrentFrame();
    Panel2->move(static_cast<int>(TimelineOffset(end_frame, last_frame)) + kTimelineLeft, Panel2->y());
    PlaceWorkImage();
    RefreshRange();
    RepaintTimeline();
    WriteGuarded(ES_EDIT, QString::number(end_frame));
  }
}

// Runs on every text change of SS_EDIT. The start is kept at least one below the last frame index:
// with 120 frames, t is 119 and a typed 200 becomes 118. The setText re-enters this handler with
// the clamped text.
void TForm1::SS_EDITChange() {
  if (last_frame == 0 || edit_guard || !player_ready || flash_preview == nullptr) return;
  bool ok = false;
  std::int64_t v = SS_EDIT->text().toLongLong(&ok);
  if (!ok) v = 0;
  const std::int64_t t = static_cast<std::int64_t>(flash_preview->TotalFrames()) - 1;
  if (v >= t) {
    v = t - 1;
    SS_EDIT->setText(QString::number(v));
  }
  if (v < 0) {
    SS_EDIT->setText(QStringLiteral("0"));
    v = 0;
  }
  flash_preview->GotoFrame(static_cast<int>(v));
  current_frame = v;
  start_frame = v;
  RepaintTimeline();
  Panel1->move(static_cast<int>(TimelineOffset(v, last_frame)) + kTimelineLeft, Panel1->y());
  PlaceWorkImage();
  RefreshRange();
}

// The end is clamped to the last frame index and kept above start_frame. With start 50, a typed 30
// becomes 51.
void TForm1::ES_EDITChange() {
  if (last_frame == 0 || edit_guard || !player_ready || flash_preview == nullptr) return;
  bool ok = false;
  std::int64_t v = ES_EDIT->text().toLongLong(&ok);
  if (!ok) v = 0;
  const std::int64_t t = static_cast<std::int64_t>(flash_preview->TotalFrames()) - 1;
  if (v >= t) {
    v = t;
    if (ES_EDIT->text() != QString::number(v)) ES_EDIT->setText(QString::number(v));
  }
  if (v <= start_frame) {
    // Never past the last frame: with the start on the last frame, start + 1 and the
    // last-frame limit would otherwise rewrite each other without end.
    v = std::min(start_frame + 1, t);
    if (ES_EDIT->text() != QString::number(v)) ES_EDIT->setText(QString::number(v));
  }
  flash_preview->GotoFrame(static_cast<int>(v));
  current_frame = v;
  end_frame = v;
  RepaintTimeline();
  Panel2->move(static_cast<int>(TimelineOffset(v, last_frame)) + kTimelineLeft, Panel2->y());
  PlaceWorkImage();
  RefreshRange();
}

// Only mouse press, release and move on widgets reach TimelineHook. Returning false lets each
// event go on to its target as usual.
bool TimelineMouseHook::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      if (watched->isWidgetType()) form_->TimelineHook(watched, event);
      break;
    default: break;
  }
  return false;
}

// Drag protocol: a left press on a marker records the pointer's x. Each move shifts the marker by
// the change in x within bounds. Release turns the marker's position into a frame and seeks to it.
void TForm1::TimelineHook(QObject* target, QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  // The global position is used so the change in x stays correct while the marker moves under the
  // pointer.
  const int pointer_x = static_cast<int>(mouse->globalPosition().x());
  const bool on_start = target == Panel1;
  const bool on_end = target == Panel2;
  if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
      (on_start || on_end)) {
    drag_x = pointer_x;
    dragging = true;
  }
  // The press is recorded even with no movie, but everything after it needs a movie with more than
  // one frame.
  if (last_frame == 0) return;
  // The guard is held across the handler, so texts written here do not trigger SS_EDITChange or
  // ES_EDITChange. It is cleared before RefreshRange.
  edit_guard = true;
  if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && dragging) {
    dragging = false;
    if (on_start && PLAY_BUTTON->isEnabled() && flash_preview != nullptr) {
      std::int64_t f = TimelineFrame(Panel1->x() - kTimelineLeft, last_frame);
      // The start is clamped to 0 through frame_limit - 1: with frame_limit 119, the start is at
      // most 118.
      if (f >= frame_limit) f = frame_limit - 1;
      if (f < 0) f = 0;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      flash_preview->GotoFrame(static_cast<int>(f));
      QApplication::restoreOverrideCursor();
      current_frame = f;
      start_frame = f;
      RepaintTimeline();
      if (SS_EDIT->text() != QString::number(f)) SS_EDIT->setText(QString::number(f));
      edit_guard = false;
      RefreshRange();
    } else if (on_end && PLAY_BUTTON->isEnabled() && flash_preview != nullptr) {
      std::int64_t f = TimelineFrame(Panel2->x() - kTimelineLeft, last_frame);
      // The end is clamped to 1 through frame_limit, so it is never frame 0.
      if (f > frame_limit) f = frame_limit;
      if (f <= 0) f = 1;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      flash_preview->GotoFrame(static_cast<int>(f));
      QApplication::restoreOverrideCursor();
      current_frame = f;
      end_frame = f;
      RepaintTimeline();
      if (ES_EDIT->text() != QString::number(f)) ES_EDIT->setText(QString::number(f));
      edit_guard = false;
      RefreshRange();
    }
  }
  if (event->type() == QEvent::MouseMove && dragging && PLAY_BUTTON->isEnabled()) {
    if (on_start) {
      // The start marker cannot pass the strip's left end or reach the end marker; it stays at
      // least one pixel left of it.
      int left = std::max(Panel1->x() + (pointer_x - drag_x), kTimelineLeft);
      if (left >= Panel2->x()) left = Panel2->x() - 1;
      Panel1->move(left, Panel1->y());
      // drag_x is updated on every move, so the next shift is measured from this position.
      drag_x = pointer_x;
      PlaceWorkImage();
    } else if (on_end) {
      // Mirror of the start case: the end marker stops at the strip's right end and stays at least
      // one pixel right of the start marker.
      int left = std::min(Panel2->x() + (pointer_x - drag_x), kTimelineRight);
      if (Panel1->x() >= left) left = Panel1->x() + 1;
      Panel2->move(left, Panel2->y());
      drag_x = pointer_x;
      PlaceWorkImage();
    }
  }
  edit_guard = false;
}

}  // namespace gleam::app
