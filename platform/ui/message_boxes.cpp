/*
 * Implements two MessageBoxes back ends and picks one by an environment variable.
 * SystemMessageBoxes shows modal Qt dialogs, while UnattendedMessageBoxes prints to stderr and
 * answers at once. Both pass texts through ForDisplay, so carriage-return breaks become line
 * breaks in the dialog and in the printed line.
 */
#include "platform/ui/message_boxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gleam::platform {

namespace {

QMessageBox::Icon ToQt(MessageBoxes::Icon icon) {
  switch (icon) {
    case MessageBoxes::Icon::Information: return QMessageBox::Information;
    case MessageBoxes::Icon::Question: return QMessageBox::Question;
    case MessageBoxes::Icon::Error: return QMessageBox::Critical;
    case MessageBoxes::Icon::None: break;
  }
  // None, and any value outside the enumerators, map to no icon.
  return QMessageBox::NoIcon;
}

// Texts keep the original platform's carriage-return line breaks; Qt breaks lines at '\n'.
QString ForDisplay(const QString& text) {
  QString shown = text;
  // Every CR is replaced, so a CRLF pair turns into two line breaks and shows as an empty line.
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// A box is centred over its owner, or over the screen when the owner is not on screen
// (a window not shown yet sits at the screen's corner).
QWidget* Owner(QWidget* parent) {
  // A hidden parent is dropped, so the box centres on the screen instead of the parent's corner
  // position.
  return parent != nullptr && parent->isVisible() ? parent : nullptr;
}

void Print(const QString& caption, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), ForDisplay(text).toUtf8().constData());
}

}  // namespace

bool SystemMessageBoxes::AskYesNo(QWidget* parent, const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(ToQt(icon), caption, ForDisplay(text), QMessageBox::Yes | QMessageBox::No, Owner(parent));
  // exec runs a modal loop; any way of closing other than Yes returns false.
  return box.exec() == QMessageBox::Yes;
}

void SystemMessageBoxes::Tell(QWidget* parent, const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(ToQt(icon), caption, ForDisplay(text), QMessageBox::Ok, Owner(parent));
  box.exec();
}

QString SystemMessageBoxes::BrowseFolder(QWidget* parent, const QString& title) {
  // The parent is passed as given here, not through Owner.
  return QFileDialog::getExistingDirectory(parent, title);
}

void SystemMessageBoxes::Beep() {
  QApplication::beep();
}

bool UnattendedMessageBoxes::AskYesNo(QWidget*, const QString& caption, const QString& text, Icon) {
  // The printed line shows the answer that was assumed.
  Print(caption, text + QStringLiteral(" -> Yes"));
  return true;
}

void UnattendedMessageBoxes::Tell(QWidget*, const QString& caption, const QString& text, Icon) {
  Print(caption, text);
}

QString UnattendedMessageBoxes::BrowseFolder(QWidget*, const QString&) {
  return {};
}

void UnattendedMessageBoxes::Beep() {
  std::fputs("(beep)\n", stderr);
}

bool UnattendedRun() {
  const char* value = std::getenv("GLEAMCAST_UNATTENDED");
  // Only exactly "1" turns the mode on; "true" or "yes" do not.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::unique_ptr<MessageBoxes> MakeMessageBoxes() {
  if (UnattendedRun()) return std::make_unique<UnattendedMessageBoxes>();
  return std::make_unique<SystemMessageBoxes>();
}

}  // namespace gleam::platform
