#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "converter/app/save_image_view.h"
#include "converter/app/timeline_strip.h"
#include "converter/app/widgets/vell_button.h"
#include "converter/app/widgets/window_chrome.h"
#include "converter/movie/ui/shockwave_flash.h"

namespace gleam::app {

class TimelineMouseHook;

// Build settings: where the help, home-page and mail buttons lead.
struct LinkSettings {
  QString home_page;
  QString support_mail;
};
LinkSettings DefaultLinkSettings();

// The capture's save dialog: the still formats with TIFF selected; empty when cancelled.
QString ChooseCaptureFile(QWidget* owner);

// The converter's main window "GLEAMCAST ANIMATION": a frameless, rounded 805 x 546
// window with the preview panel and its two players, playback and timeline, the output
// settings and single-frame capture. Controls and handlers carry the product's names.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 805;
  static constexpr int kHeight = 546;
  static constexpr int kTimelineLeft = 282;
  static constexpr int kTimelineRight = 489;

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- seams set by the program (main.cpp) or by tests ----
  // Opens the conversion dialog after RUN_BUTTON has prepared flash_capture.
  std::function<void()> open_run_dialog;
  // Opens the effect picker (VellButton1).
  std::function<void()> open_effect_picker;
  // The about window shown by ABOUT_BUTTON.
  QWidget* about_form = nullptr;
  // The window docked at the right-hand edge (the effect picker) and the flag that lets
  // the two windows follow each other's moves.
  QWidget* Form3 = nullptr;
  bool dock_follow = false;
  bool dock_on_left = false;  // the docked window sits at the left-hand edge instead
  // Chooses the movie to open / the capture file; an empty name means cancelled.
  std::function<QString()> OpenDialog1;
  std::function<QString()> SaveDialog1;
  LinkSettings links = DefaultLinkSettings();

  // ---- main-window settings ----
  movie::TShockwaveFlash* flash_preview = nullptr;
  movie::TShockwaveFlash* flash_capture = nullptr;
  bool player_ready = false;
  QString app_dir;
  std::int32_t movie_width = 0;
  std::int32_t movie_height = 0;
  double size_ratio = 0;
  bool keep_ratio = true;
  bool edit_guard = false;
  std::int64_t last_frame = 0;
  std::int64_t frame_limit = 0;
  std::int64_t start_frame = 0;
  std::int64_t end_frame = 0;
  std::int64_t current_frame = 0;
  std::int32_t picture_count = 0;
  // Chosen in the preview's context menu; the capture player draws at it too. A load keeps it.
  player::StageQuality render_quality = player::kDefaultStageQuality;
  int drag_x = 0;
  bool dragging = false;
  bool mouse_hook_installed() const { return mouse_hook_ != nullptr; }

  // ---- controls (Part of the window that specifies them in comments) ----
  // frame
  TBackgroundImage* MAIN_IMAGE;
  TVellButton* EXIT_BUTTON;
  TVellButton* MIN_BUTTON;
  TVellButton* HELP_BUTTON;
  TVellButton* ABOUT_BUTTON;
  TVellButton* HOME_BUTTON;
  TVellButton* EMAIL_BUTTON;
  QFrame* Panel3;
  TSaveImageView* save_image;
  QLabel* main_button3;
  QList<QPixmap> ImageList1;
  // movie loading
  TVellButton* OPEN_BUTTON;
  QLineEdit* path;
  QLabel* Label2;
  QLabel* Label4;
  QLabel* Label3;
  QLabel* Label10;
  QLabel* frame_info;
  QLabel* size_info;
  QLabel* aspect_info;
  QLabel* work_info;
  // One line in the footer saying what is wrong with the loaded movie (a movie cut short);
  // hidden while there is nothing to say.
  QLabel* status_line;
  // playback and timeline
  TVellButton* PLAY_BUTTON;
  TVellButton* PAUSE_BUTTON;
  TVellButton* STOP_BUTTON;
  TVellButton* PREV_BUTTON;
  TVellButton* NEXT_BUTTON;
  TTimelineStrip* PaintBox1;
  QPixmap Image1;
  QPixmap Image2;
  QLabel* work_image;
  QFrame* Panel1;
  QLabel* Image3;
  QFrame* Panel2;
  QLabel* Image4;
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton2;
  QLineEdit* SS_EDIT;
  QLineEdit* ES_EDIT;
  QTimer* Timer1;
  // output settings
  QLabel* Label44;
  QComboBox* ComboBox2;
  QLabel* Label14;
  QSpinBox* pic_width;
  QLabel* Label15;
  QSpinBox* pic_height;
  QCheckBox* CheckBox5;
  QLabel* Label18;
  QComboBox* ComboBox1;
  QRadioButton* RadioButton1;
  QSpinBox* IPS;
  QLabel* Label6;
  QLabel* total_info;
  QRadioButton* RadioButton3;
  QSpinBox* IPS1;
  QLabel* Label1;
  QLabel* Label5;
  QLabel* Label12;
  QFrame* Bevel1;
  QLabel* effects_Image;
  QLabel* Label11;
  TVellButton* VellButton1;
  TVellButton* RUN_BUTTON;
  // capture
  TVellButton* CAP_BUTTON;

  // ---- handlers ----
  void FormCloseQuery();
  void EXIT_BUTTONClick();
  void MIN_BUTTONClick();
  void HELP_BUTTONClick();
  void ABOUT_BUTTONClick();
  void HOME_BUTTONClick();
  void EMAIL_BUTTONClick();

  void OPEN_BUTTONClick();
  void pathKeyPress();

  void PLAY_BUTTONClick();
  void PAUSE_BUTTONClick();
  void STOP_BUTTONClick();
  void PREV_BUTTONClick();
  void NEXT_BUTTONClick();
  void PaintBox1MouseDown(int x);
  void Timer1Timer();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SS_EDITChange();
  void ES_EDITChange();
  // Runs the timeline mouse hook for one mouse event; true swallows nothing, it only
  // observes (kept as a function so the hook and tests share one path).
  void TimelineHook(QObject* target, QEvent* event);
  void RepaintTimeline();

  void ComboBox2Change();
  void pic_widthChange();
  void pic_heightChange();
  void CheckBox5Click();
  void ComboBox1Change();
  void RadioButton1Click();
  void RadioButton3Click();
  void IPSChange();
  // Writes the range length into work_info and applies the picture count rule.
  void RefreshRange();
  void ApplyPictureCount();
  // Places the range bar between the two markers.
  void PlaceWorkImage();

  void CAP_BUTTONClick();
  void RUN_BUTTONClick();
  void VellButton1Click();

  // The ending that the capture's overwrite question shows for a file name.
  static QString OverwriteQuestion(const QString& file_name, bool* shortened = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void BuildFrame();
  void BuildMovieArea();
  void BuildTimeline();
  void BuildOutputArea();
  void SetPlayButtonsEnabled(bool enabled);
  // The state of a window without a movie, as after start-up.
  void ShowNoMovie();
  void ShowStatus(const QString& notice);
  void OpenOrReport(const QString& target, const QString& what);
  void WriteGuarded(QLineEdit* edit, const QString& text);
  void CreatePlayers();
  void FreePlayers();

  TimelineMouseHook* mouse_hook_ = nullptr;
  bool random_seeded_ = false;
  bool size_coupling_ = false;  // one size edit is being written from the other
};

}  // namespace gleam::app
