#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMouseEvent>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "converter/app/main_window.h"
#include "converter/convert/ui/sure_form.h"
#include "tests/support/swf_writer.h"

namespace gleam::app::testing {

// Writes a movie of width x height pixels with `frames` frames: a coloured square that
// moves one step per frame over a white stage.
inline QString WriteMovie(const QTemporaryDir& dir, const QString& name, int width, int height, int frames) {
  using namespace gleam::test_support;
  SwfWriter writer(width, height, 24.0);
  writer.SetBackgroundColor({255, 255, 255, 255});
  ShapeBuilder square;
  square.AddFill(SwfFillStyle::Solid({230, 120, 20, 255})).Rect(0, 0, 400, 400, 1);
  writer.DefineShape(1, square);
  for (int f = 0; f < frames; ++f) {
    SwfPlace place;
    place.depth = 1;
    if (f == 0) {
      place.character = 1;
    } else {
      place.move = true;
    }
    place.matrix = SwfMatrix::Translate(f * 20 % (width * 20), 200);
    writer.PlaceObject2(place);
    writer.ShowFrame();
  }
  const QString path = dir.filePath(name);
  writer.Save(path.toStdString());
  return path;
}

// Answers every message dialog that opens with its first visible button (Ok), and
// remembers the last message shown.
class AutoAnswer {
 public:
  AutoAnswer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (convert::sure_Form != nullptr && convert::sure_Form->isVisible()) {
        ++answered_;
        last_message_ = convert::sure_message;
        convert::sure_Form->OK_button->mouseReleased(Qt::LeftButton);
      }
    });
    timer_.start();
  }
  int answered() const { return answered_; }
  const QString& last_message() const { return last_message_; }

 private:
  QTimer timer_;
  int answered_ = 0;
  QString last_message_;
};

// Loads `file` through the Open button with the open dialog answered by `file`.
inline void Load(TForm1& form, const QString& file) {
  form.OpenDialog1 = [file] { return file; };
  form.OPEN_BUTTONClick();
}

// Sends a mouse event to `target` as the window system would, at a screen x position.
inline void SendMouse(QWidget* target, QEvent::Type type, int screen_x, Qt::MouseButton button,
                      Qt::MouseButtons held) {
  const QPointF local(2, 2);
  QMouseEvent event(type, local, local, QPointF(screen_x, 100), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// Drags a marker panel by `dx` pixels and releases it.
inline void DragMarker(QWidget* marker, int dx) {
  const int x0 = 1000;
  SendMouse(marker, QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
  SendMouse(marker, QEvent::MouseMove, x0 + dx, Qt::NoButton, Qt::LeftButton);
  SendMouse(marker, QEvent::MouseButtonRelease, x0 + dx, Qt::LeftButton, Qt::NoButton);
}

}  // namespace gleam::app::testing
