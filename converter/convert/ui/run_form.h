#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "converter/app/widgets/vell_button.h"
#include "converter/app/widgets/window_chrome.h"
#include "converter/convert/conversion_run.h"
#include "converter/convert/run_interfaces.h"
#include "converter/convert/ui/colour_swatch.h"
#include "imaging/bitmap.h"

namespace gleam::convert {

class DialogChoices;
class DialogSurroundings;

// The conversion dialog: a frameless, rounded 476 x 346 window in which the destination,
// one of nine output formats and its options are chosen, and from which the conversion run
// is started, watched in the gauge and stopped. It reads the three output settings of
// Setup.ini every time it is shown and writes them after every run. Controls and handlers
// carry the product's names.
class TRUN_FORM : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 476;
  static constexpr int kHeight = 346;
  // Where the one visible setup pane sits.
  static constexpr int kPaneLeft = 128;
  static constexpr int kPaneTop = 158;

  explicit TRUN_FORM(QWidget* parent = nullptr);
  ~TRUN_FORM() override;

  // ---- what the main window supplies (set once, before the first showing) ----
  // The main-window settings and the off-screen player of the run.
  RunMainSettings* main_settings = nullptr;
  CapturePlayer* flash_capture = nullptr;
  // The program folder, ending in "/": Setup.ini lies there.
  QString app_dir;
  // The folder browser, started at `start`; empty when the user cancelled.
  std::function<std::optional<QString>(const QString& start)> FolderBrowseDlg1;
  // The colour dialog, started at `current`; empty when the user cancelled.
  std::function<std::optional<QColor>(const QColor& current)> ColorDialog1;

  QString SetupIniPath() const { return app_dir + QStringLiteral("Setup.ini"); }

  // ---- dialog state shared with the run ----
  bool run_in_progress = false;
  bool cancel_requested = false;
  // The output-sized bitmap of the opened dialog; created on opening, freed on closing.
  std::unique_ptr<imaging::Bitmap> capture_bitmap;
  // How the last run of this dialog ended (for the caller's own reporting).
  std::optional<RunOutcome> last_outcome;

  // ---- controls ----
  app::TBackgroundImage* Image1;
  QRadioButton* RadioButton1;  // "Original Image Folder"
  QRadioButton* RadioButton2;  // "To Folder "
  QLineEdit* Edit1;
  app::TVellButton* openfolderbutton;
  QLabel* MAIN_BUTTON5;  // hidden: the folder button's normal-state picture
  QComboBox* ComboBox1;

  QGroupBox* gif_setup;
  QComboBox* ani_delay1;
  QLineEdit* ani_delay;
  QRadioButton* RadioButton4;  // "General"
  QRadioButton* RadioButton5;  // "Good"
  QRadioButton* RadioButton3;  // "Best"
  QRadioButton* RadioButton6;  // "Fine"
  QCheckBox* Cycle_check;

  QGroupBox* jpeg_setup;
  QSlider* jpeg_quality;
  QLabel* Label8;

  QGroupBox* bmp_setup;
  QRadioButton* bmp_bw;
  QRadioButton* bmp_bw1;
  QRadioButton* bmp_16;
  QRadioButton* bmp_256;
  QRadioButton* bmp_24;

  QGroupBox* tga_setup;
  QRadioButton* tga_bw;
  QRadioButton* tga_256;
  QRadioButton* tga_24;
  QCheckBox* tga_comession;

  QGroupBox* TIF_SETUP;
  QRadioButton* TIF_BW;
  QRadioButton* TIF_256;
  QRadioButton* TIF_24;
  QComboBox* TIF_COMBOBOX1;

  QGroupBox* ICO_SETUP;
  QRadioButton* ico_size_16;
  QRadioButton* ico_size_32;
  QRadioButton* ico_size_64;
  QRadioButton* ico_16;
  QRadioButton* ico_256;
  QRadioButton* ico_32;  // "16M Color"
  QCheckBox* ico_tc;
  TColourSwatch* ico_c;

  // The formats after the original nine: one pane for both videos, one each for APNG and WebP.
  QGroupBox* video_setup;
  QSpinBox* video_crf;  // -1 reads "Default"
  QCheckBox* video_lossless;

  QGroupBox* apng_setup;
  QLineEdit* apng_delay;
  QCheckBox* apng_movie_delay;
  QCheckBox* apng_cycle;
  QCheckBox* apng_transparent;

  QGroupBox* webp_setup;
  QLineEdit* webp_delay;
  QCheckBox* webp_movie_delay;
  QCheckBox* webp_cycle;
  QCheckBox* webp_transparent;
  QCheckBox* webp_lossless;
  QSpinBox* webp_quality;

  QProgressBar* Gauge1;
  QLabel* Label4;
  app::TVellButton* VellButton1;  // start
  app::TVellButton* VellButton2;  // close

  // ---- handlers ----
  void FormShow();
  void FormActivate();
  void FormClose();
  void RadioButton1Click();
  void RadioButton2Click();
  void Edit1Click();
  void openfolderbuttonClick();
  void ComboBox1Change();
  void jpeg_qualityChange();
  void ani_delay1Select();
  // The delay box's key filter: true when the typed character may reach the box.
  static bool ani_delayKeyPress(const QString& typed);
  void ico_cMouseDown();
  void VellButton2Click();
  void VellButton1Click();

  // The setup pane of a format index; nullptr for the formats without one.
  QGroupBox* PaneFor(int format_index) const;
  // The choices of the setup panes as the run reads them.
  StillSettings CurrentStillSettings() const;
  GifQuality CurrentGifQuality() const;
  AnimationSettings CurrentAnimationSettings() const;
  // The delay box and cycle check of the current format's pane (the GIF pane's for GIF).
  QLineEdit* CurrentDelayBox() const;
  QCheckBox* CurrentCycleCheck() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void done(int result) override;
  void reject() override;

 private:
  void BuildDestination();
  void BuildFormatList();
  void BuildGifPane();
  void BuildJpegPane();
  void BuildBmpPane();
  void BuildTgaPane();
  void BuildTifPane();
  void BuildIcoPane();
  void BuildVideoPane();
  // The APNG and WebP panes' first two rows: delay, delay following the movie, cycle and
  // transparency.
  void BuildAnimatedPictureRows(QGroupBox* pane, const char* prefix, QLineEdit*& delay,
                                QCheckBox*& movie_delay, QCheckBox*& cycle, QCheckBox*& transparent);
  void BuildApngPane();
  void BuildWebpPane();
  void BuildProgress();
  void FormCreate();
  void ApplyDestinationLook();
  void ShowPaneOf(int format_index);
  void ReadSettings();
  void WriteSettings();

  std::unique_ptr<DialogChoices> choices_;
  std::unique_ptr<DialogSurroundings> surroundings_;
  ConversionRun* current_run_ = nullptr;
};

// The folder browser and the colour dialog of the platform, as the dialog uses them.
std::optional<QString> BrowseForFolder(QWidget* owner, const QString& start);
std::optional<QColor> PickColour(QWidget* owner, const QColor& current);

}  // namespace gleam::convert
