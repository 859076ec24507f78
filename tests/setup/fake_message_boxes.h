#pragma once

#include <QString>
#include <deque>
#include <vector>

#include "platform/ui/message_boxes.h"

namespace gleam::testing {

// Records every message box and answers questions from a queue (Yes when it runs dry).
class FakeMessageBoxes : public platform::MessageBoxes {
 public:
  struct Shown {
    QString caption;
    QString text;
    Icon icon;
    bool question;
  };

  bool AskYesNo(QWidget*, const QString& caption, const QString& text, Icon icon) override {
    shown.push_back({caption, text, icon, true});
    // An empty queue answers Yes, so tests that never set answers go through every confirmation.
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Tell(QWidget*, const QString& caption, const QString& text, Icon icon) override {
    shown.push_back({caption, text, icon, false});
  }
  QString BrowseFolder(QWidget*, const QString& title) override {
    browse_titles.push_back(title);
    return browse_answer;
  }
  void Beep() override { ++beeps; }

  std::vector<Shown> shown;
  std::deque<bool> answers;
  QString browse_answer;
  std::vector<QString> browse_titles;
  int beeps = 0;
};

}  // namespace gleam::testing
