/*
 * Builds the main window and handles its frame-level events. The constructor lays out the
 * controls, then FormCreate installs the application-wide timeline mouse hook and key filter, sets
 * defaults and creates the two players. The preview player plays with sound inside Panel3, while
 * the silent capture player is parked out of view and is prepared by RUN_BUTTONClick before
 * open_run_dialog runs. FormCloseQuery undoes FormCreate's installs and frees the players, from
 * closeEvent or else from the destructor, and window moves drag the docked Form3 along.
 */
#include "converter/app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include "converter/app/timeline_hook.h"
#include "converter/app/widgets/standard_message.h"
#include "converter/effects/random.h"
#include "platform/shell_open.h"

namespace gleam::app {
namespace {

// The look of the standard controls laid over the background picture: flat fields with a
// thin border, the interface font, and the background's own grounds.
const char kStyleSheet[] = R"(
QWidget { font-family: "Liberation Sans"; font-size: 11px; }
QLabel { color: #252d3a; background: transparent; }
QLabel#size_info, QLabel#aspect_info, QLabel#frame_info, QLabel#work_info { font-weight: bold; color: #1b2a44; }
QLabel#Label44, QLabel#Label11 { font-weight: bold; }
QLabel#Label2, QLabel#Label10, QLabel#Label18 { font-size: 10px; }
QLabel#total_info { font-weight: bold; color: #c87a06; }
QLabel#status_line { background: #e4e8ee; color: #a4461b; }
QLabel#Label5, QLabel#Label12 { color: rgb(128, 128, 128); }
QLabel#SS_EDIT_colon, QLabel#ES_EDIT_colon { background: rgb(219, 219, 219); }
QLineEdit#path { font-size: 12px; }
QLineEdit#SS_EDIT, QLineEdit#ES_EDIT { font-size: 12px; }
QCheckBox#CheckBox5 { background: rgb(243, 243, 243); }
QRadioButton#RadioButton1, QRadioButton#RadioButton3 { background: rgb(238, 238, 238); }
QLabel:disabled { color: #9aa3af; }
QLineEdit { border: none; background: white; color: black; selection-background-color: #f2a21d; }
QSpinBox, QComboBox {
  border: 1px solid #a9b3c1; border-radius: 3px; background: white; color: #252d3a;
  padding: 0px 2px; font-family: "Liberation Sans"; font-size: 12px;
}
QSpinBox { padding: 0px; font-size: 11px; }
QSpinBox:focus, QComboBox:focus, QComboBox:on { border-color: #f2a21d; }
QSpinBox:disabled, QComboBox:disabled { background: #eceef1; color: #9aa3af; border-color: #cfd4db; }
QSpinBox::up-button, QSpinBox::down-button { width: 9px; border: none; background: #eef1f5; }
QSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; }
QSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: #fce6bd; }
QSpinBox::up-arrow { image: url(:/art/arrow_up.png); width: 7px; height: 4px; }
QSpinBox::down-arrow { image: url(:/art/arrow_down.png); width: 7px; height: 4px; }
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off { image: url(:/art/arrow_up_disabled.png); }
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off { image: url(:/art/arrow_down_disabled.png); }
QComboBox::drop-down { width: 16px; border: none; border-left: 1px solid #dde2e8; }
QComboBox::down-arrow { image: url(:/art/arrow_down.png); width: 7px; height: 4px; }
QComboBox::down-arrow:disabled { image: url(:/art/arrow_down_disabled.png); }
QComboBox QAbstractItemView { border: 1px solid #a9b3c1; background: white;
  selection-background-color: #fce6bd; selection-color: #1b2a44; }
QCheckBox, QRadioButton { color: #252d3a; spacing: 5px; }
QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; }
QCheckBox:disabled, QRadioButton:disabled { color: #9aa3af; }
QPushButton#SpeedButton1, QPushButton#SpeedButton2 {
  border: 1px solid #a9b3c1; border-radius: 3px; color: #1b2a44; font-size: 10px; font-weight: bold;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #e3e7ed);
}
QPushButton#SpeedButton1:hover, QPushButton#SpeedButton2:hover { border-color: #f2a21d;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffaef, stop:1 #fce6bd); }
QPushButton#SpeedButton1:pressed, QPushButton#SpeedButton2:pressed { background: #f7d9a0; }
QFrame#Bevel1 { border: 1px solid #c3cbd6; border-radius: 3px; background: white; }
QToolTip { color: #1b2a44; background: #fffaef; border: 1px solid #f2a21d; }
)";

// Creates one picture button at a fixed pixel position; the tooltip is set only for a non-empty
// hint, and ani is passed unchanged to setPicture.
TVellButton* MakeButton(QWidget* parent, const char* name, const char* art, int left, int top, int width,
                        int height, bool ani, const QString& hint = {}) {
  auto* button = new TVellButton(parent);
  button->setObjectName(name);
  button->setPicture(ArtPixmap(QString::fromLatin1(art)), ani);
  button->setGeometry(left, top, width, height);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

}  // namespace

// Both values come from the build-time macros GLEAMCAST_HOME_PAGE and GLEAMCAST_SUPPORT_MAIL.
LinkSettings DefaultLinkSettings() {
  return {QStringLiteral(GLEAMCAST_HOME_PAGE), QStringLiteral(GLEAMCAST_SUPPORT_MAIL)};
}

// The build steps run before FormCreate because FormCreate and the players it creates use controls
// such as Panel3 and the play buttons.
TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("Form1");
  setWindowTitle(QStringLiteral("GLEAMCAST ANIMATION"));
  setFixedSize(kWidth, kHeight);
  setFont(InterfaceFont(11));
  setStyleSheet(QString::fromLatin1(kStyleSheet));
  BuildFrame();
  BuildMovieArea();
  BuildTimeline();
  BuildOutputArea();
  FormCreate();
}

// FormCloseQuery nulls the hook and both player pointers, so after a closeEvent all three are null
// and the destructor does not run it a second time.
TForm1::~TForm1() {
  if (mouse_hook_ != nullptr || flash_preview != nullptr || flash_capture != nullptr) FormCloseQuery();
}

void TForm1::BuildFrame() {
  MAIN_IMAGE = new TBackgroundImage(this);
  MAIN_IMAGE->setObjectName("MAIN_IMAGE");
  MAIN_IMAGE->setGeometry(0, 0, kWidth, kHeight);
  MAIN_IMAGE->setPicture(ArtPixmap("main_background.png"));

  EXIT_BUTTON = MakeButton(this, "EXIT_BUTTON", "button_exit.png", 747, 1, 49, 27, true, "Exit");
  MIN_BUTTON = MakeButton(this, "MIN_BUTTON", "button_minimise.png", 708, 1, 39, 27, true, "Minimize");
  HELP_BUTTON = MakeButton(this, "HELP_BUTTON", "button_help.png", 15, 500, 67, 21, false, "Help");
  ABOUT_BUTTON = MakeButton(this, "ABOUT_BUTTON", "button_about.png", 87, 500, 67, 21, false, "About");
  HOME_BUTTON = MakeButton(this, "HOME_BUTTON", "button_home.png", 159, 500, 67, 21, false, "Home page");
  EMAIL_BUTTON = MakeButton(this, "EMAIL_BUTTON", "button_email.png", 231, 500, 67, 21, false, "E-mail");
  connect(EXIT_BUTTON, &TVellButton::clicked, this, &TForm1::EXIT_BUTTONClick);
  connect(MIN_BUTTON, &TVellButton::clicked, this, &TForm1::MIN_BUTTONClick);
  connect(HELP_BUTTON, &TVellButton::clicked, this, &TForm1::HELP_BUTTONClick);
  connect(ABOUT_BUTTON, &TVellButton::clicked, this, &TForm1::ABOUT_BUTTONClick);
  connect(HOME_BUTTON, &TVellButton::clicked, this, &TForm1::HOME_BUTTONClick);
  connect(EMAIL_BUTTON, &TVellButton::clicked, this, &TForm1::EMAIL_BUTTONClick);

  Panel3 = new QFrame(this);
  Panel3->setObjectName("Panel3");
  Panel3->setGeometry(29, 92, 478, 318);
  Panel3->setFrameShape(QFrame::NoFrame);
  Panel3->setAutoFillBackground(true);
  Panel3->setStyleSheet("QFrame#Panel3 { background: black; }");

  save_image = new TSaveImageView(this);
  save_image->setObjectName("save_image");
  save_image->setGeometry(727, 268, 41, 33);
  save_image->hide();

  main_button3 = new QLabel(this);
  main_button3->setObjectName("main_button3");
  main_button3->setGeometry(720, 41, 41, 57);
  main_button3->setPixmap(ArtPixmap("button_sheet.png"));
  main_button3->hide();

  // Twelve effect pictures with two-digit tags: tag 3 loads effect_03.png and tag 11 loads
  // effect_11.png.
  for (int tag = 0; tag < 12; ++tag)
    ImageList1.append(ArtPixmap(QString("effect_%1.png").arg(tag, 2, 10, QChar('0'))));
}

void TForm1::FormCreate() {
  ApplyRoundedOutline(this);
  // The hook and the window itself filter events for the whole application; FormCloseQuery removes
  // both again before deleting the hook.
  mouse_hook_ = new TimelineMouseHook(this);
  qApp->installEventFilter(mouse_hook_);
  qApp->installEventFilter(this);  // key preview
  app_dir = QCoreApplication::applicationDirPath();
  // The trailing slash lets HELP_BUTTONClick append the help file name directly.
  if (!app_dir.endsWith('/')) app_dir += '/';
  last_frame = 0;
  size_ratio = 0;
  keep_ratio = true;
  edit_guard = false;
  SetPlayButtonsEnabled(false);
  // Default save dialog for CAP_BUTTONClick, held as a std::function so it can be replaced.
  SaveDialog1 = [this] { return ChooseCaptureFile(this); };
  CreatePlayers();
}

void TForm1::CreatePlayers() {
  try {
    flash_preview = new movie::TShockwaveFlash();
    flash_capture = new movie::TShockwaveFlash();
    flash_preview->SetBackgroundColor(-1);
    flash_capture->SetBackgroundColor(-1);
    flash_preview->SetSoundOutput(true);  // the capture instance stays silent
    flash_preview->setParent(Panel3);
    flash_capture->setParent(Panel3);
    flash_preview->hide();
    flash_capture->show();
    // The capture player stays shown but sits at x 900, past Panel3's 478-pixel width, so it is
    // clipped out of view.
    flash_capture->move(900, flash_capture->y());
    // A quality chosen in the preview's menu is stored in render_quality, which CAP_BUTTONClick
    // applies to the capture player before painting.
    connect(flash_preview, &movie::TShockwaveFlash::QualityChosen, this,
            [this](player::StageQuality quality) { render_quality = quality; });
    player_ready = true;
  } catch (const std::exception&) {
    player_ready = false;
    delete flash_preview;
    flash_preview = nullptr;
  }
}

void TForm1::FreePlayers() {
  delete flash_preview;
  flash_preview = nullptr;
  delete flash_capture;
  flash_capture = nullptr;
}

// Covers the five playback buttons and CAP_BUTTON; FormCreate starts with all of them disabled.
void TForm1::SetPlayButtonsEnabled(bool enabled) {
  for (TVellButton* b : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON})
    b->setEnabled(enabled);
}

void TForm1::showEvent(QShowEvent* event) {
  // Only a show requested by the program centres the window on the primary screen; a spontaneous
  // show, such as a restore by the window system, keeps the current position.
  if (!event->spontaneous()) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    // The effects' random source is seeded from the clock once, on the first such show.
    if (!random_seeded_) {
      effects::SeedRandomFromClock();
      random_seeded_ = true;
    }
  }
  QWidget::showEvent(event);
}

void TForm1::FormCloseQuery() {
  // The hook is removed from the application before it is deleted, so no event reaches a freed
  // filter, and the null check lets this method run more than once.
  if (mouse_hook_ != nullptr) {
    qApp->removeEventFilter(mouse_hook_);
    delete mouse_hook_;
    mouse_hook_ = nullptr;
  }
  qApp->removeEventFilter(this);
  // The timeline picture is cleared and Timer1 stopped before the players are freed, and
  // player_ready then marks them as gone.
  PaintBox1->setComposed({});
  Timer1->stop();
  FreePlayers();
  player_ready = false;
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}

void TForm1::EXIT_BUTTONClick() {
  close();
}

void TForm1::MIN_BUTTONClick() {
  showMinimized();
}

// A link that cannot be opened (no help file, no browser or mail program, no opener
// installed) is reported: a button that silently does nothing looks broken.
void TForm1::OpenOrReport(const QString& target, const QString& what) {
  if (platform::ShellOpen(target)) return;
  ShowStandardMessage(this, QMessageBox::Warning,
                      QStringLiteral("Could not open %1:\n%2\n\nNo program on this computer opens it "
                                     "(the desktop's opener is xdg-open, from the xdg-utils package).")
                          .arg(what, target));
}

void TForm1::HELP_BUTTONClick() {
  OpenOrReport(app_dir + QStringLiteral("Gleamcast HELP.html"), QStringLiteral("the help"));
}

void TForm1::HOME_BUTTONClick() {
  OpenOrReport(links.home_page, QStringLiteral("the home page"));
}

void TForm1::EMAIL_BUTTONClick() {
  OpenOrReport(QStringLiteral("MAILTO:") + links.support_mail, QStringLiteral("a new e-mail"));
}

void TForm1::ABOUT_BUTTONClick() {
  // Only an about_form that is a QDialog is shown, modally; a null pointer or any other widget is
  // ignored.
  if (auto* dialog = qobject_cast<QDialog*>(about_form)) dialog->exec();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // dock_follow is cleared during the move so the shared flag blocks Form3 from following back
  // while it is placed. Docked on the right, the two overlap by 2 pixels: with this window at x
  // 100, Form3 goes to 100 + 805 - 2 = 903.
  if (dock_follow && Form3 != nullptr) {
    dock_follow = false;
    Form3->move(dock_on_left ? x() - Form3->width() + 2 : x() + width() - 2, y());
    dock_follow = true;
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Installed on the application, so it sees every key press; only presses aimed at widgets inside
  // this window are handled, and all other events pass untouched.
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Space is swallowed and sent to keyPressEvent, so it toggles playback instead of typing into
  // the focused edit.
  if (key->key() == Qt::Key_Space) {
    keyPressEvent(key);
    return true;
  }
  // Any key typed in a size edit makes the size user-defined.
  if (widget == pic_width || widget == pic_height || widget->parent() == pic_width ||
      widget->parent() == pic_height) {
    // The parent tests match the line edit inside each spin box, which is the widget that receives
    // typed keys, so any key there, arrows included, sets the index.
    ComboBox2->setCurrentIndex(1);
  }
  // Only a printable character in the path field calls pathKeyPress, and the filter still returns
  // false, so the edit gets the key as usual.
  if (widget == path && !key->text().isEmpty() && key->text().at(0).isPrint()) pathKeyPress();
  return false;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Without a preview player the space key does nothing; otherwise it stops a playing movie or
  // starts one through PLAY_BUTTONClick.
  if (flash_preview == nullptr) return;
  if (flash_preview->IsPlaying()) {
    flash_preview->StopPlay();
  } else {
    PLAY_BUTTONClick();
  }
}

void TForm1::RUN_BUTTONClick() {
  if (flash_preview == nullptr || flash_capture == nullptr) return;
  // An empty Movie() means nothing is loaded and the user is told so; an empty output path returns
  // silently.
  if (flash_preview->Movie().isEmpty()) {
    ShowStandardMessage(this, QMessageBox::Information, QStringLiteral("Please input SWF file."));
    return;
  }
  if (path->text().isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Both players are put on start_frame and stopped, and the capture player is sized to the output
  // size before the dialog reads them; the wait cursor covers this.
  flash_preview->GotoFrame(static_cast<int>(start_frame));
  flash_preview->StopPlay();
  flash_capture->show();
  flash_capture->GotoFrame(static_cast<int>(start_frame));
  flash_capture->StopPlay();
  flash_capture->resize(pic_width->value(), pic_height->value());
  flash_capture->setFocus();
  QApplication::restoreOverrideCursor();
  // The run reads IPS through MainWindowRunSettings, so a zero or negative value is raised to 1
  // first.
  if (IPS->value() <= 0) IPS->setValue(1);
  if (open_run_dialog) open_run_dialog();
}

void TForm1::VellButton1Click() {
  if (open_effect_picker) open_effect_picker();
}

}  // namespace gleam::app
