#pragma once

#include <QObject>

namespace gleam::app {

class TForm1;

// The application-wide mouse filter that drives the timeline markers: it sees every mouse
// event of the GUI thread and hands it to the main window's timeline hook. It only
// observes; every event goes on to its receiver.
class TimelineMouseHook : public QObject {
  Q_OBJECT

 public:
  explicit TimelineMouseHook(TForm1* form) : form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm1* form_;
};

}  // namespace gleam::app
