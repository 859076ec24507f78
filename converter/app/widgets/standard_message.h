#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace gleam::app {

// The few notices that use the system's message box rather than the program's own dialog:
// a QMessageBox captioned with the application's name, in the program's font and colours,
// centred over the owner's window. Returns when the box is closed.
void ShowStandardMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text);

// Places a top-level window so that its centre is the centre of `owner`'s window (or of
// the screen without an owner), kept on the owner's screen.
void CentreOver(QWidget* window, QWidget* owner);

// The style sheet that gives standard dialogs and message boxes the program's look.
QString StandardDialogStyle();

}  // namespace gleam::app
