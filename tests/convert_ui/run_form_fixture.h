/*
 * Qt-side helpers for run-form tests: fixed main-window settings, a scripted responder for the
 * message dialog, and small whole-file read and write helpers. ScriptedAnswers works by polling on
 * a timer, so it acts only while the test is running a Qt event loop.
 */
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>

#include "converter/convert/plain_main_settings.h"
#include "converter/convert/run_interfaces.h"
#include "converter/convert/ui/run_form.h"
#include "converter/convert/ui/sure_form.h"

namespace gleam::convert::testing {

// Main-window settings fixed by a test.
struct FixedMainSettings : PlainMainSettings {
  FixedMainSettings() {
    end = 10;
    limit = 10;
    width = 40;
    height = 30;
    movie_w = 40;
    movie_h = 30;
    movie_path = "/nowhere/clip.swf";
  }
};

// Answers the message dialog's showings from a script, in order (Ok when the script has run
// out), and records every message shown.
class ScriptedAnswers {
 public:
  enum Answer { kOk, kYesAll, kNo, kCancel, kClose };

  // The 2 ms timer starts at once and keeps polling for the lifetime of the object, pressing a
  // button each time it finds the dialog shown.
  explicit ScriptedAnswers(std::deque<Answer> script = {}) : script_(std::move(script)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerIfShown(); });
    timer_.start();
  }

  // Answers the next showings from `script`.
  void Script(std::deque<Answer> script) { script_ = std::move(script); }

  const QStringList& messages() const { return messages_; }
  const QStringList& hints() const { return hints_; }
  int count_containing(const QString& text) const {
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(),
                                          [&](const QString& m) { return m.contains(text); }));
  }

 private:
  void AnswerIfShown() {
    Tsure_Form* dialog = sure_Form;
    // Does nothing until the global dialog exists and is visible, so each showing is answered soon
    // after it appears.
    if (dialog == nullptr || !dialog->isVisible()) return;
    // The message and tooltip hint are recorded before any button is pressed.
    messages_.append(sure_message);
    hints_.append(dialog->Label1->toolTip());
    Answer answer = kOk;
    if (!script_.empty()) {
      answer = script_.front();
      script_.pop_front();
    }
    switch (answer) {
      case kOk: emit dialog->OK_button->mouseReleased(Qt::LeftButton); break;
      case kYesAll: emit dialog->YESALL_button->mouseReleased(Qt::LeftButton); break;
      case kNo: emit dialog->NO_button->mouseReleased(Qt::LeftButton); break;
      case kCancel: emit dialog->cancel_button->mouseReleased(Qt::LeftButton); break;
      case kClose: emit dialog->VellButton2->clicked(); break;
    }
  }

  std::deque<Answer> script_;
  QTimer timer_;
  QStringList messages_;
  QStringList hints_;
};

inline QByteArray ReadAll(const QString& file) {
  QFile f(file);
  // A file that cannot be opened reads as an empty array.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

inline void WriteAll(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  // Truncates an existing file; when opening fails, nothing is written and no error is reported.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace gleam::convert::testing
