#pragma once

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include "converter/app/widgets/message_label.h"
#include "converter/app/widgets/vell_button.h"
#include "converter/app/widgets/vell_image.h"
#include "converter/app/widgets/window_chrome.h"

namespace gleam::convert {

// Layouts of the message dialog.
inline constexpr int kSureQuestion = 0;   // Ok and Cancel
inline constexpr int kSureMessage = 1;    // Ok alone
inline constexpr int kSureOverwrite = 2;  // Ok, Yes all, No, Cancel

// The answer of the last showing. They keep their values until the next showing clears
// them; the conversion run also sets and clears sure_yes_to_all.
extern bool sure_accepted;
extern bool sure_yes_to_all;
extern bool sure_cancelled;
extern int sure_mode;
extern QString sure_message;

// The converter's one message and confirmation dialog: a frameless rounded window with a
// background picture, the message and picture buttons taken from the button sprite sheet.
class Tsure_Form : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 218;
  static constexpr int kButtonTop = 148;
  static constexpr int kCellWidth = 75;
  static constexpr int kCellHeight = 29;
  // Top edges of the sprite sheet rows.
  static constexpr int kOkRow = 58;
  static constexpr int kCancelRow = 87;
  static constexpr int kYesAllRow = 174;
  static constexpr int kNoRow = 203;
  // The message's text area: from Label1's place to the right margin, and down to the
  // edge of the white panel. A longer message grows the dialog by the lines it needs.
  static constexpr int kTextLeft = 64;
  static constexpr int kTextTop = 78;
  static constexpr int kTextWidth = kWidth - kTextLeft - 20;
  static constexpr int kTextHeight = 50;
  // Rows of the background above this line stay; the row at it is stretched to grow.
  static constexpr int kStretchRow = 122;

  explicit Tsure_Form(QWidget* parent = nullptr);

  app::TBackgroundImage* Image1;
  app::TMessageLabel* Label1;
  app::TVellImage* OK_button;
  app::TVellImage* YESALL_button;
  app::TVellImage* NO_button;
  app::TVellImage* cancel_button;
  app::TVellButton* VellButton2;

  // Shows sure_message in the layout of sure_mode, with the dialog grown to the message.
  void ApplyMessage();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class Answer { Ok, YesAll, No, Cancel };
  void WireButton(app::TVellImage* button, int row, Answer answer);
  QPixmap Cell(int row, int column) const;
  void GiveAnswer(Answer answer);

  QPixmap sheet_;
  QPixmap background_;
};

// The dialog created at start-up (created on first use when nothing made it earlier).
extern Tsure_Form* sure_Form;

// Centres the dialog over `owner` (or the screen without one), shows `message` in the
// layout `mode` modally and returns when it closes; the answer is in the three flags.
void ShowSureDialog(QWidget* owner, int mode, const QString& message);

}  // namespace gleam::convert
