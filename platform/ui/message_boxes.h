#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace gleam::platform {

// The system message boxes, folder browser and beep that the installer and uninstaller
// use, behind one interface so that tests can answer them and a scripted run needs no
// person at the screen.
class MessageBoxes {
 public:
  enum class Icon { None, Information, Question, Error };

  virtual ~MessageBoxes() = default;
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, Icon icon) = 0;
  // A notice with an OK button.
  virtual void Tell(QWidget* parent, const QString& caption, const QString& text, Icon icon) = 0;
  // The folder browser; an empty string when the user cancels.
  virtual QString BrowseFolder(QWidget* parent, const QString& title) = 0;
  virtual void Beep() = 0;
};

// Real message boxes (QMessageBox, QFileDialog, QApplication::beep).
class SystemMessageBoxes : public MessageBoxes {
 public:
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
  void Tell(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
  QString BrowseFolder(QWidget* parent, const QString& title) override;
  void Beep() override;
};

// For scripted runs: every question is answered Yes, notices and the beep go to the
// standard error stream, the folder browser is cancelled.
class UnattendedMessageBoxes : public MessageBoxes {
 public:
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
  void Tell(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
  QString BrowseFolder(QWidget* parent, const QString& title) override;
  void Beep() override;
};

// True when the environment variable GLEAMCAST_UNATTENDED is "1".
bool UnattendedRun();

// UnattendedMessageBoxes for an unattended run, SystemMessageBoxes otherwise.
std::unique_ptr<MessageBoxes> MakeMessageBoxes();

}  // namespace gleam::platform
