/*
 * Adapts the conversion dialog to the run's two interfaces. DialogChoices reads each setting
 * straight from the dialog's controls, and DialogSurroundings turns the run's requests for
 * messages, progress, waiting, cursor and folder opening into Qt calls on the same dialog. The
 * delay box and cycle check come through the dialog's Current* accessors, so they follow the
 * chosen format. DialogSurroundings records whether it set the busy cursor, so the override is set
 * once and restored once, including on destruction.
 */
#include "converter/convert/ui/run_form_bridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "converter/convert/ui/run_form.h"
#include "converter/convert/ui/sure_form.h"
#include "platform/shell_open.h"

namespace gleam::convert {

// Reads whichever delay box the current format selects: the APNG box, the WebP box or the shared
// one.
std::string DialogChoices::ani_delay_text() const {
  return form_.CurrentDelayBox()->text().toStdString();
}

void DialogChoices::set_ani_delay_text(const std::string& text) {
  form_.CurrentDelayBox()->setText(QString::fromStdString(text));
}

bool DialogChoices::cycle() const {
  return form_.CurrentCycleCheck()->isChecked();
}

int DialogChoices::format_index() const {
  return form_.ComboBox1->currentIndex();
}

bool DialogChoices::to_folder() const {
  return form_.RadioButton2->isChecked();
}

std::string DialogChoices::output_dir() const {
  return form_.Edit1->text().toStdString();
}

GifQuality DialogChoices::gif_quality() const {
  return form_.CurrentGifQuality();
}

StillSettings DialogChoices::still_settings() const {
  return form_.CurrentStillSettings();
}

AnimationSettings DialogChoices::animation_settings() const {
  return form_.CurrentAnimationSettings();
}

// A run that ends while the busy cursor is still set gets it restored here.
DialogSurroundings::~DialogSurroundings() {
  if (busy_) QApplication::restoreOverrideCursor();
}

SureFlags DialogSurroundings::ShowSureDialog(SureMode mode, const std::string& message,
                                             const std::string& hint) {
  // The dialog is created here if needed, so that the tooltip can be set before
  // convert::ShowSureDialog shows it.
  if (sure_Form == nullptr) sure_Form = new Tsure_Form();
  // A shortened file name shows in whole as the message's hint.
  if (!hint.empty()) sure_Form->Label1->setToolTip(QString::fromStdString(hint));
  convert::ShowSureDialog(&form_, static_cast<int>(mode), QString::fromStdString(message));
  // Runs after the modal showing has returned; clearing it keeps the hint from appearing on a
  // later message that has none.
  sure_Form->Label1->setToolTip(QString());
  // The flags are the globals that the dialog's buttons set during exec().
  return SureFlags{sure_accepted, sure_yes_to_all, sure_cancelled};
}

void DialogSurroundings::ProcessEvents() {
  QCoreApplication::processEvents();
}

// Keeps the event loop running instead of blocking. For example, with 100 ms asked and 40 ms
// elapsed, events are processed for at most 60 ms, and a 1 ms sleep keeps the loop from spinning.
void DialogSurroundings::Wait(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(milliseconds - clock.elapsed()));
    QThread::msleep(1);
  }
}

void DialogSurroundings::SetProgressRange(std::int32_t maximum) {
  // A bar with an empty range shows a "busy" animation instead of an empty gauge.
  form_.Gauge1->setRange(0, maximum > 0 ? maximum : 1);
  form_.Gauge1->setValue(0);
}

void DialogSurroundings::SetProgress(std::int32_t value) {
  form_.Gauge1->setValue(value);
}

void DialogSurroundings::SetBusyCursor(bool busy) {
  // Qt stacks override cursors, so this guard keeps each setOverrideCursor matched by exactly one
  // restoreOverrideCursor.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void DialogSurroundings::OpenFolder(const std::string& folder) {
  platform::ShellOpen(QString::fromStdString(folder));
}

}  // namespace gleam::convert
