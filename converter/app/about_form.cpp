/*
 * Shows a frameless modal About dialog of fixed size, with a background image, a version label, a
 * line of text, a home-page label and a close button. A rounded outline is applied once all the
 * children exist. The home-page label acts as a link: an event filter on it opens its text through
 * platform::ShellOpen when a mouse button is released over it.
 */
#include "converter/app/about_form.h"

#include <QEvent>

#include "platform/shell_open.h"

namespace gleam::app {

Tabout_form::Tabout_form(const QString& home_page, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("about_form");
  setWindowTitle(QStringLiteral("About Gleamcast"));
  setFixedSize(kWidth, kHeight);
  setModal(true);
  setFont(InterfaceFont(11));

  Image1 = new TBackgroundImage(this);
  Image1->setGeometry(0, 0, kWidth, kHeight);
  Image1->setPicture(ArtPixmap("about_background.png"));

  Label6 = new QLabel(QStringLiteral("3.1"), this);
  Label6->setObjectName("Label6");
  Label6->setFont(InterfaceFont(13, true));
  Label6->setStyleSheet("color: #1b2a44; background: transparent;");
  Label6->move(362, 92);
  Label6->adjustSize();

  Label4 = new QLabel(QStringLiteral("Learn more information please visit"), this);
  Label4->setObjectName("Label4");
  Label4->setStyleSheet("color: black; background: transparent;");
  Label4->move(24, 180);
  Label4->adjustSize();

  Label2 = new QLabel(home_page, this);
  Label2->setObjectName("Label2");
  QFont link = InterfaceFont(11);
  link.setUnderline(true);
  Label2->setFont(link);
  Label2->setStyleSheet("color: blue; background: transparent;");
  Label2->setCursor(Qt::PointingHandCursor);
  Label2->move(24, 196);
  Label2->adjustSize();
  // QLabel gives no click signal, so clicks on the link label are caught by this dialog's
  // eventFilter.
  Label2->installEventFilter(this);

  VellButton2 = new TVellButton(this);
  VellButton2->setObjectName("VellButton2");
  VellButton2->setPicture(ArtPixmap("button_close.png"), true);
  VellButton2->setGeometry(354, 1, 56, 22);
  VellButton2->setToolTip(QStringLiteral("Close"));
  connect(VellButton2, &TVellButton::clicked, this, &Tabout_form::VellButton2Click);

  ApplyRoundedOutline(this);
}

bool Tabout_form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) Label2Click();
  // The event is still passed on afterwards, so the label's own handling stays the same.
  return QDialog::eventFilter(watched, event);
}

void Tabout_form::Label2Click() {
  // The label's text is the home_page the dialog was built with, so that is the address opened.
  platform::ShellOpen(Label2->text());
}

void Tabout_form::VellButton2Click() {
  close();
}

}  // namespace gleam::app
