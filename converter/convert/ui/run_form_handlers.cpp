// The conversion dialog's handlers: the settings file, the destination look, the panes,
// the delay box, the icon swatch, and starting and stopping a run.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <algorithm>
#include <charconv>
#include <string>

#include "converter/convert/convert_error.h"
#include "converter/convert/delay.h"
#include "converter/convert/rounding.h"
#include "converter/convert/ui/run_form.h"
#include "converter/convert/ui/run_form_bridge.h"
#include "converter/convert/ui/sure_form.h"
#include "platform/ini_profile.h"
#include "platform/platform_error.h"

namespace gleam::convert {
namespace {

// The INI section that holds OutputDir, OutputOption and OutputFormat.
constexpr char kSection[] = "Setup";
const QColor kChosenCaption(0, 0, 0);
const QColor kOtherCaption(158, 158, 158);

// Chosen destination captions are black and the other caption is grey, set through a per-widget
// style sheet.
void SetCaptionColour(QWidget* control, const QColor& colour) {
  control->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

// A whole decimal number with the full stop as separator; nullopt for anything else.
std::optional<double> StrictDecimal(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // The empty check handles an empty string directly. chars_format::fixed refuses exponent forms,
  // and trailing text such as "1.5s" leaves stop short of end, so "0.25" gives 0.25 while "No" or
  // "1e2" give nullopt.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Accepts a whole base-10 int only. "3" gives 3, while "3a", "" or a value beyond int range
// (result_out_of_range) give nullopt.
std::optional<int> StrictInteger(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// eventFilter passes these keys through unfiltered, so focus moves, dialog buttons and deleting
// still work in the delay box.
bool IsDialogKey(int key) {
  return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
         key == Qt::Key_Escape || key == Qt::Key_Delete;
}

}  // namespace

void TRUN_FORM::FormCreate() {
  app::ApplyRoundedOutline(this);
  run_in_progress = false;
  ApplyDestinationLook();
}

void TRUN_FORM::showEvent(QShowEvent* event) {
  // Showing reads the settings, and the activation on opening initialises the dialog; both
  // belong to the opening, not to a renewed activation after a message of the run.
  if (!event->spontaneous()) {
    FormShow();
    FormActivate();
  }
  QDialog::showEvent(event);
}

void TRUN_FORM::FormShow() {
  ReadSettings();
}

// Returns early during a run, so the activation that follows a run's message does not reset the
// gauge or replace the capture bitmap.
void TRUN_FORM::FormActivate() {
  if (run_in_progress) return;
  jpeg_qualityChange();
  Gauge1->setRange(0, 1);
  Gauge1->setValue(0);
  Label4->setText(QStringLiteral("Current Progress :"));
  ShowPaneOf(ComboBox1->currentIndex());
  run_in_progress = false;
  if (main_settings != nullptr) {
    // Each side is rounded with RoundHalfEven and clamped to 0..kMaxBitmapSide, so a negative
    // setting becomes 0 and an oversized one becomes the maximum before reaching the Bitmap
    // constructor.
    auto side = [](double value) {
      return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(value), 0, imaging::kMaxBitmapSide));
    };
    // Rebuilt at each opening from the main settings, and released again in FormClose.
    capture_bitmap = std::make_unique<imaging::Bitmap>(side(main_settings->pic_width()),
                                                       side(main_settings->pic_height()));
  }
}

void TRUN_FORM::FormClose() {
  capture_bitmap.reset();
}

void TRUN_FORM::done(int result) {
  // The window stays open while a run executes; its close button only asks the run to stop.
  if (run_in_progress) return;
  FormClose();
  QDialog::done(result);
}

// Escape and the close button route here, so during a run they request cancellation instead of
// closing.
void TRUN_FORM::reject() {
  VellButton2Click();
}

void TRUN_FORM::ReadSettings() {
  const std::filesystem::path file = SetupIniPath().toStdString();
  Edit1->setText(QString::fromStdString(platform::ReadProfileString(file, kSection, "OutputDir", "")));
  // Any stored OutputOption other than "0", including a damaged one, chooses the folder
  // destination.
  if (platform::ReadProfileString(file, kSection, "OutputOption", "0") == "0") {
    RadioButton1->setChecked(true);
  } else {
    RadioButton2->setChecked(true);
  }
  // Must follow the radio choice, because the look reads RadioButton2.
  ApplyDestinationLook();
  // A value that is not a format index selects the first format, the default.
  const std::optional<int> format =
      StrictInteger(platform::ReadProfileString(file, kSection, "OutputFormat", "0"));
  // An out-of-range stored index falls back to 0. For example, "7" with five formats selects the
  // first.
  ComboBox1->setCurrentIndex(format && *format >= 0 && *format < ComboBox1->count() ? *format : 0);
}

void TRUN_FORM::WriteSettings() {
  const std::filesystem::path file = SetupIniPath().toStdString();
  // Stays "0" when neither radio button is checked.
  std::string option = "0";
  if (RadioButton1->isChecked()) option = "0";
  if (RadioButton2->isChecked()) option = "1";
  // A write failure becomes a message instead of an exception, so VellButton1Click still closes
  // the dialog afterwards.
  try {
    platform::WriteProfileString(file, kSection, "OutputDir", Edit1->text().toStdString());
    platform::WriteProfileString(file, kSection, "OutputOption", option);
    platform::WriteProfileString(file, kSection, "OutputFormat", std::to_string(ComboBox1->currentIndex()));
  } catch (const platform::PlatformError& error) {
    surroundings_->ShowSureDialog(
        SureMode::Message, std::string("          The settings could not be saved.\r") + error.what(), {});
  }
}

void TRUN_FORM::ApplyDestinationLook() {
  const bool to_folder = RadioButton2->isChecked();
  SetCaptionColour(RadioButton1, to_folder ? kOtherCaption : kChosenCaption);
  SetCaptionColour(RadioButton2, to_folder ? kChosenCaption : kOtherCaption);
  // The folder box and browse button work only when the folder destination is chosen.
  Edit1->setEnabled(to_folder);
  openfolderbutton->setEnabled(to_folder);
}

void TRUN_FORM::RadioButton1Click() {
  // Each handler ignores the unchecking half of a toggle.
  if (!RadioButton1->isChecked()) return;
  ApplyDestinationLook();
}

void TRUN_FORM::RadioButton2Click() {
  if (!RadioButton2->isChecked()) return;
  ApplyDestinationLook();
  Edit1->setFocus();
}

void TRUN_FORM::Edit1Click() {
  if (!RadioButton2->isChecked()) return;
  ApplyDestinationLook();
  Edit1->setFocus();
  openfolderbutton->update();
}

void TRUN_FORM::openfolderbuttonClick() {
  // A cancelled browser leaves the folder as typed.
  if (std::optional<QString> folder = FolderBrowseDlg1(QStringLiteral("/"))) Edit1->setText(*folder);
}

// MP4 and WebM share one video pane. An unknown index, such as -1 from an empty combo box, yields
// nullptr, and ShowPaneOf then shows no pane.
QGroupBox* TRUN_FORM::PaneFor(int format_index) const {
  switch (format_index) {
    case kFormatAnimatedGif: return gif_setup;
    case kFormatJpeg: return jpeg_setup;
    case kFormatBmp: return bmp_setup;
    case kFormatTarga: return tga_setup;
    case kFormatTiff: return TIF_SETUP;
    case kFormatIcon: return ICO_SETUP;
    case kFormatMp4:
    case kFormatWebm: return video_setup;
    case kFormatApng: return apng_setup;
    case kFormatWebp: return webp_setup;
    default: return nullptr;
  }
}

void TRUN_FORM::ShowPaneOf(int format_index) {
  // Every pane is hidden first, so only the pane of the chosen format is visible, placed at the
  // shared pane position.
  for (QGroupBox* pane : {gif_setup, jpeg_setup, bmp_setup, tga_setup, TIF_SETUP, ICO_SETUP, video_setup,
                          apng_setup, webp_setup})
    pane->hide();
  if (QGroupBox* pane = PaneFor(format_index)) {
    pane->move(kPaneLeft, kPaneTop);
    pane->show();
  }
}

void TRUN_FORM::ComboBox1Change() {
  ShowPaneOf(ComboBox1->currentIndex());
}

void TRUN_FORM::jpeg_qualityChange() {
  Label8->setText(QStringLiteral("Quality : ") + QString::number(jpeg_quality->value()));
}

void TRUN_FORM::ani_delay1Select() {
  // "No Time Delay" reads "No", which is no number: 0 seconds.
  const std::string word = ani_delay1->currentText().section(QChar(' '), 0, 0).toStdString();
  ani_delay->setText(QString::fromStdString(FormatDelaySeconds(StrictDecimal(word).value_or(0.0))));
  ani_delay->setFocus();
  ani_delay->selectAll();
}

// Returns true when the character may be typed: a digit, '.', or the backspace code 8.
// Multi-character text is refused.
bool TRUN_FORM::ani_delayKeyPress(const QString& typed) {
  if (typed.isEmpty()) return true;  // not a character: arrows, Home, End...
  if (typed.size() != 1) return false;
  const QChar c = typed.front();
  return c.unicode() == 8 || c == QChar('.') || (c >= QChar('0') && c <= QChar('9'));
}

bool TRUN_FORM::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ani_delay && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning false lets the key reach the box, and returning true swallows it. So "5" is typed,
    // while "a" is dropped.
    if (IsDialogKey(key->key())) return false;
    if (key->key() == Qt::Key_Backspace) return false;
    return !ani_delayKeyPress(key->text());
  }
  // The click is observed, not consumed, so the box still receives the press.
  if (watched == Edit1 && event->type() == QEvent::MouseButtonPress) Edit1Click();
  return QDialog::eventFilter(watched, event);
}

void TRUN_FORM::ico_cMouseDown() {
  // The swatch answers only while the transparent-colour box is checked.
  if (!ico_tc->isChecked()) return;
  // A cancelled colour dialog keeps the swatch's colour.
  if (std::optional<QColor> colour = ColorDialog1(ico_c->BrushColor())) ico_c->setBrushColor(*colour);
}

GifQuality TRUN_FORM::CurrentGifQuality() const {
  if (RadioButton4->isChecked()) return GifQuality::General;
  if (RadioButton3->isChecked()) return GifQuality::Best;
  if (RadioButton6->isChecked()) return GifQuality::Fine;
  // Good is the choice when none of the other three radio buttons is checked.
  return GifQuality::Good;
}

AnimationSettings TRUN_FORM::CurrentAnimationSettings() const {
  // Fields that the current format does not use keep AnimationSettings' defaults.
  AnimationSettings settings;
  const int format = ComboBox1->currentIndex();
  if (format == kFormatMp4 || format == kFormatWebm) {
    settings.crf = video_crf->value();
    settings.lossless = video_lossless->isChecked();
  } else if (format == kFormatApng) {
    settings.delay_follows_movie = apng_movie_delay->isChecked();
    settings.transparent = apng_transparent->isChecked();
  } else if (format == kFormatWebp) {
    settings.delay_follows_movie = webp_movie_delay->isChecked();
    settings.transparent = webp_transparent->isChecked();
    settings.lossless = webp_lossless->isChecked();
    settings.webp_quality = webp_quality->value();
  }
  return settings;
}

QLineEdit* TRUN_FORM::CurrentDelayBox() const {
  const int format = ComboBox1->currentIndex();
  // Animated GIF and every other format share ani_delay and Cycle_check.
  return format == kFormatApng ? apng_delay : format == kFormatWebp ? webp_delay : ani_delay;
}

QCheckBox* TRUN_FORM::CurrentCycleCheck() const {
  const int format = ComboBox1->currentIndex();
  return format == kFormatApng ? apng_cycle : format == kFormatWebp ? webp_cycle : Cycle_check;
}

StillSettings TRUN_FORM::CurrentStillSettings() const {
  StillSettings s;
  s.jpeg_quality = jpeg_quality->value();
  s.bmp_colours = bmp_bw->isChecked()    ? BmpColours::kBlackWhite
                  : bmp_bw1->isChecked() ? BmpColours::kBlackWhiteDithering
                  : bmp_16->isChecked()  ? BmpColours::kColours16
                  : bmp_256->isChecked() ? BmpColours::kColours256
                                         : BmpColours::kTrueColour;
  auto depth = [](QRadioButton* mono, QRadioButton* colours256) {
    return mono->isChecked()         ? DepthChoice::kMonochrome
           : colours256->isChecked() ? DepthChoice::kColours256
                                     : DepthChoice::kTrueColour;
  };
  s.tga_colours = depth(tga_bw, tga_256);
  s.tga_compression = tga_comession->isChecked();
  s.tif_colours = depth(TIF_BW, TIF_256);
  const int compression = TIF_COMBOBOX1->currentIndex();
  // Combo indexes 0 to 3 map directly onto TiffCompressionChoice. No selection (-1) or any later
  // item leaves the choice empty.
  if (compression >= 0 && compression <= 3) {
    s.tif_compression = static_cast<TiffCompressionChoice>(compression);
  } else {
    s.tif_compression.reset();
  }
  s.ico_size = ico_size_16->isChecked()   ? IconSizeChoice::kSize16
               : ico_size_64->isChecked() ? IconSizeChoice::kSize64
                                          : IconSizeChoice::kSize32;
  s.ico_colours = ico_16->isChecked()   ? IconColours::kColours16
                  : ico_32->isChecked() ? IconColours::kTrueColour
                                        : IconColours::kColours256;
  s.ico_transparent = ico_tc->isChecked();
  const QColor swatch = ico_c->BrushColor();
  s.ico_colour =
      imaging::Rgb{static_cast<std::uint8_t>(swatch.red()), static_cast<std::uint8_t>(swatch.green()),
                   static_cast<std::uint8_t>(swatch.blue())};
  return s;
}

// During a run this only flags cancellation and asks the run to stop; the dialog stays open until
// the run returns.
void TRUN_FORM::VellButton2Click() {
  if (run_in_progress) {
    cancel_requested = true;
    if (current_run_ != nullptr) current_run_->RequestCancel();
    return;
  }
  done(QDialog::Rejected);
}

void TRUN_FORM::VellButton1Click() {
  // No second run starts during a run, and none starts without settings or a capture source.
  if (run_in_progress || main_settings == nullptr || flash_capture == nullptr) return;
  // The run lives on the stack. current_run_ points to it only during RunConversion and is cleared
  // on both exits, so VellButton2Click never reaches a destroyed run.
  ConversionRun run(*main_settings, *choices_, *surroundings_, *flash_capture);
  if (run.SizeGuardRefuses()) return;
  run_in_progress = true;
  cancel_requested = false;
  // Clears the shared flag, so a Yes all answer from an earlier run does not skip this run's
  // overwrite questions.
  sure_yes_to_all = false;
  current_run_ = &run;
  try {
    last_outcome = run.RunConversion();
  } catch (const std::exception& error) {
    // The animated GIF could not be finished: the dialog stays open and the settings are
    // not written.
    current_run_ = nullptr;
    run_in_progress = false;
    // The run may have left the busy cursor set, so it is restored before the message is shown.
    surroundings_->SetBusyCursor(false);
    surroundings_->ShowSureDialog(SureMode::Message, error.what(), {});
    return;
  }
  current_run_ = nullptr;
  run_in_progress = false;
  // Settings are saved only after a run that finished without an exception.
  WriteSettings();
  done(QDialog::Accepted);
}

}  // namespace gleam::convert
