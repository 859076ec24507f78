/*
 * Implements the shared message dialog. The constructor builds the background, the message label,
 * four answer buttons cut from a sprite sheet and a close button. ShowSureDialog fills sure_mode
 * and sure_message, sizes and centres the dialog and runs it modally. The answer travels back
 * through global flags: showEvent clears them, and GiveAnswer sets them and closes the dialog.
 * ApplyMessage grows the dialog and its background when the text needs more than kTextHeight, then
 * places the buttons for the mode.
 */
#include "converter/convert/ui/sure_form.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace gleam::convert {

// The answer of the latest showing, read by callers after exec returns.
bool sure_accepted = false;
bool sure_yes_to_all = false;
bool sure_cancelled = false;
int sure_mode = kSureQuestion;
QString sure_message;
Tsure_Form* sure_Form = nullptr;

namespace {

// Sprite sheet columns, each kCellWidth wide: normal, hover and pressed.
constexpr int kNormalColumn = 0;
constexpr int kHoverColumn = 1;
constexpr int kPressedColumn = 2;

// Left and middle buttons answer; any other mouse button only tracks hover.
bool IsAnswerButton(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::MiddleButton;
}

}  // namespace

Tsure_Form::Tsure_Form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), sheet_(app::ArtPixmap("button_sheet.png")) {
  setObjectName("sure_Form");
  setWindowTitle(QStringLiteral("Gleamcast"));
  setFixedSize(kWidth, kHeight);
  setModal(true);

  Image1 = new app::TBackgroundImage(this);
  Image1->setGeometry(0, 0, kWidth, kHeight);
  background_ = app::ArtPixmap("sure_background.png");
  Image1->setPicture(background_);

  Label1 = new app::TMessageLabel(this);
  Label1->setObjectName("Label1");
  Label1->move(kTextLeft, kTextTop);
  Label1->setFont(app::InterfaceFont(12));
  Label1->setStyleSheet("color: #252d3a; background: transparent;");
  Label1->setAttribute(Qt::WA_TranslucentBackground);

  OK_button = new app::TVellImage(this);
  YESALL_button = new app::TVellImage(this);
  NO_button = new app::TVellImage(this);
  cancel_button = new app::TVellImage(this);
  WireButton(OK_button, kOkRow, Answer::Ok);
  WireButton(YESALL_button, kYesAllRow, Answer::YesAll);
  WireButton(NO_button, kNoRow, Answer::No);
  WireButton(cancel_button, kCancelRow, Answer::Cancel);

  VellButton2 = new app::TVellButton(this);
  VellButton2->setPicture(app::ArtPixmap("button_close.png"), true);
  VellButton2->setGeometry(316, 1, 56, 22);
  VellButton2->setToolTip(QStringLiteral("Close"));
  // Closing by this button rejects without setting sure_cancelled, so it reads as a refusal, not a
  // cancel.
  connect(VellButton2, &app::TVellButton::clicked, this, [this] { reject(); });

  app::ApplyRoundedOutline(this);
  sure_accepted = false;
  sure_yes_to_all = false;
  sure_cancelled = false;
  sure_mode = kSureQuestion;
}

// Rows are pixel offsets and columns are cell steps. For example, Cancel hover is the 75x29 cell
// at x=75, y=87.
QPixmap Tsure_Form::Cell(int row, int column) const {
  return sheet_.copy(column * kCellWidth, row, kCellWidth, kCellHeight);
}

void Tsure_Form::WireButton(app::TVellImage* button, int row, Answer answer) {
  button->resize(kCellWidth, kCellHeight);
  button->setPicture(Cell(row, kNormalColumn));
  button->hide();
  connect(button, &app::TVellImage::mouseEntered, this,
          [this, button, row] { button->setPicture(Cell(row, kHoverColumn)); });
  connect(button, &app::TVellImage::mouseLeft, this,
          [this, button, row] { button->setPicture(Cell(row, kNormalColumn)); });
  connect(button, &app::TVellImage::mousePressed, this, [this, button, row](Qt::MouseButton pressed) {
    if (IsAnswerButton(pressed)) button->setPicture(Cell(row, kPressedColumn));
  });
  connect(button, &app::TVellImage::mouseReleased, this,
          [this, button, row, answer](Qt::MouseButton released) {
            // A release by any other mouse button neither changes the picture nor answers.
            if (!IsAnswerButton(released)) return;
            button->setPicture(Cell(row, kHoverColumn));
            GiveAnswer(answer);
          });
}

// Ok and Yes all close as Accepted; No and Cancel close as Rejected, and Cancel also sets
// sure_cancelled.
void Tsure_Form::GiveAnswer(Answer answer) {
  switch (answer) {
    case Answer::Ok: sure_accepted = true; break;
    case Answer::YesAll:
      sure_accepted = true;
      sure_yes_to_all = true;
      break;
    case Answer::No: sure_accepted = false; break;
    case Answer::Cancel:
      sure_accepted = false;
      sure_cancelled = true;
      break;
  }
  done(sure_accepted ? QDialog::Accepted : QDialog::Rejected);
}

void Tsure_Form::ApplyMessage() {
  // Lines of the message are separated by carriage returns.
  QString shown = sure_message;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  // Extra height is whatever the wrapped text needs beyond 50 px. For example, text needing 80 px
  // gives extra 30, a dialog 248 high and buttons at top 178.
  const int extra = std::max(0, Label1->HeightFor(shown, kTextWidth) - kTextHeight);
  Label1->SetWrappedText(shown, kTextWidth);
  setFixedSize(kWidth, kHeight + extra);
  Image1->setGeometry(0, 0, kWidth, kHeight + extra);
  if (extra == 0 || background_.isNull()) {
    Image1->setPicture(background_);
  } else {
    // The panel the message lies on grows: the top stays, the bottom moves down, and one
    // row of the panel fills the gap.
    QPixmap grown(kWidth, kHeight + extra);
    QPainter painter(&grown);
    painter.drawPixmap(0, 0, background_, 0, 0, kWidth, kStretchRow);
    // The single background row at kStretchRow is stretched to fill the extra pixels.
    painter.drawPixmap(QRect(0, kStretchRow, kWidth, extra), background_, QRect(0, kStretchRow, kWidth, 1));
    // The rest of the background, from kStretchRow to the bottom, is drawn shifted down by extra.
    painter.drawPixmap(0, kStretchRow + extra, background_, 0, kStretchRow, kWidth, kHeight - kStretchRow);
    painter.end();
    Image1->setPicture(grown);
  }
  // Reapplied because the window's size may have changed.
  app::ApplyRoundedOutline(this);

  const struct {
    app::TVellImage* button;
    int row;
  } buttons[] = {
      {OK_button, kOkRow}, {YESALL_button, kYesAllRow}, {NO_button, kNoRow}, {cancel_button, kCancelRow}};
  // All buttons are reset to their normal picture and hidden, so a button left in hover by a
  // previous showing does not carry over.
  for (const auto& b : buttons) {
    b.button->setPicture(Cell(b.row, kNormalColumn));
    b.button->hide();
  }
  const int top = kButtonTop + extra;
  auto place = [top](app::TVellImage* button, int left) {
    button->move(left, top);
    button->show();
  };
  switch (sure_mode) {
    case kSureQuestion:
      place(OK_button, 96);
      place(cancel_button, 192);
      break;
    case kSureMessage: place(OK_button, 142); break;
    case kSureOverwrite:
      place(OK_button, 32);
      place(YESALL_button, 107);
      place(NO_button, 182);
      place(cancel_button, 257);
      break;
    // An unknown mode shows no answer button, leaving only the close button.
    default: break;
  }
}

// Clears the answer before each showing; the message is applied again at the final size.
void Tsure_Form::showEvent(QShowEvent* event) {
  sure_accepted = false;
  sure_yes_to_all = false;
  sure_cancelled = false;
  ApplyMessage();
  QDialog::showEvent(event);
}

void ShowSureDialog(QWidget* owner, int mode, const QString& message) {
  if (sure_Form == nullptr) sure_Form = new Tsure_Form();
  Tsure_Form* dialog = sure_Form;
  sure_mode = mode;
  sure_message = message;
  // Sized to the message first, so that the dialog is centred at its shown size.
  dialog->ApplyMessage();
  QRect over;
  if (owner != nullptr) {
    over = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    over = screen->geometry();
  }
  // Centred with integer division truncating toward zero, as the positions are whole pixels.
  dialog->move(over.width() / 2 + over.left() - dialog->width() / 2,
               over.height() / 2 + over.top() - dialog->height() / 2);
  // Blocks until GiveAnswer or reject closes the dialog.
  dialog->exec();
}

}  // namespace gleam::convert
