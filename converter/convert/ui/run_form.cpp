// The conversion dialog's window and controls, laid out in fixed pixels over the
// background picture.
#include "converter/convert/ui/run_form.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QFileDialog>

#include "converter/convert/ui/run_form_bridge.h"

namespace gleam::convert {
namespace {

// The skinned look of the standard controls, in the colours of the main window.
const char kStyleSheet[] = R"(
QLabel { color: #252d3a; background: transparent; }
QLineEdit { border: 1px solid #a9b3c1; border-radius: 2px; background: white; color: black;
  selection-background-color: #f2a21d; padding: 0px 2px; }
QLineEdit:disabled { background: #eceef1; color: #9aa3af; border-color: #cfd4db; }
QLineEdit#ani_delay { border: none; padding: 0px; }
QComboBox { border: 1px solid #a9b3c1; border-radius: 3px; background: white; color: #252d3a;
  padding: 0px 4px; }
QComboBox:focus, QComboBox:on { border-color: #f2a21d; }
QComboBox::drop-down { width: 16px; border: none; border-left: 1px solid #dde2e8; }
QComboBox::down-arrow { image: url(:/art/arrow_down.png); width: 7px; height: 4px; }
QComboBox::down-arrow:disabled { image: url(:/art/arrow_down_disabled.png); }
QComboBox QAbstractItemView { border: 1px solid #a9b3c1; background: white;
  selection-background-color: #fce6bd; selection-color: #1b2a44; }
QCheckBox, QRadioButton { color: #252d3a; spacing: 5px; }
QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; }
QGroupBox { border: 1px solid #c3cbd6; border-radius: 4px; margin-top: 7px; background: #fbfcfd;
  font-weight: bold; color: #1b2a44; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0px 3px; }
QGroupBox QRadioButton, QGroupBox QCheckBox, QGroupBox QLabel { font-weight: normal; }
QProgressBar { border: 1px solid #a9b3c1; border-radius: 3px; background: white; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffbf4d, stop:1 #f2a21d);
  border-radius: 2px; }
QSlider::groove:horizontal { height: 4px; background: #dde2e8; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #f2a21d; border-radius: 2px; }
QSlider::handle:horizontal { width: 10px; margin: -6px 0px; border-radius: 3px;
  border: 1px solid #2d4773; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #e3e7ed); }
QToolTip { color: #1b2a44; background: #fffaef; border: 1px solid #f2a21d; }
)";

// Every setup pane takes this one box at kPaneLeft/kPaneTop, so the panes lie on top of each other
// and only one may be visible.
constexpr int kPaneWidth = 321;
constexpr int kPaneHeight = 118;

// adjustSize fits the label to its first text only. Labels whose text changes later (Label8,
// Label4) are given a minimum width so that longer text is not cut off. Bold is set by a style
// sheet on the label itself, which takes precedence over the form's.
QLabel* Label(QWidget* parent, const QString& text, int left, int top, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  if (bold) label->setStyleSheet("font-weight: bold;");
  label->adjustSize();
  return label;
}

// The object name is needed, not decorative: the form's style sheet rule `QLineEdit#ani_delay`
// finds the delay box by it.
template <typename Control>
Control* Named(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(name);
  control->setGeometry(left, top, width, height);
  return control;
}

// Buttons in one QButtonGroup exclude each other, so each call site's group is one choice. The
// height is always 17 pixels; only the width varies.
QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    QButtonGroup* group) {
  auto* radio = Named(new QRadioButton(caption, parent), name, left, top, width, 17);
  group->addButton(radio);
  return radio;
}

// Created hidden and titled "Setup", so no pane shows until one is chosen for the current format.
QGroupBox* Pane(QWidget* parent, const char* name) {
  auto* pane = Named(new QGroupBox(QStringLiteral("Setup"), parent), name, TRUN_FORM::kPaneLeft,
                     TRUN_FORM::kPaneTop, kPaneWidth, kPaneHeight);
  pane->hide();
  return pane;
}

}  // namespace

// choices_ and surroundings_ receive *this in the initializer list, before the body creates any
// control, so the control pointers are still unset while they are being constructed.
TRUN_FORM::TRUN_FORM(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      choices_(std::make_unique<DialogChoices>(*this)),
      surroundings_(std::make_unique<DialogSurroundings>(*this)) {
  setObjectName("RUN_FORM");
  setWindowTitle(QStringLiteral("Convert"));
  setFixedSize(kWidth, kHeight);
  setModal(true);
  setFont(app::InterfaceFont(11));
  setStyleSheet(QString::fromLatin1(kStyleSheet));
  // By default these hooks open the platform dialogs owned by this form. They are public
  // std::function members, so the main window may replace them.
  FolderBrowseDlg1 = [this](const QString& start) { return BrowseForFolder(this, start); };
  ColorDialog1 = [this](const QColor& current) { return PickColour(this, current); };

  // Created before every other control so that, as the first child, it lies lowest in Qt's
  // stacking order and the later controls are drawn over it.
  Image1 = Named(new app::TBackgroundImage(this), "Image1", 0, 0, kWidth, kHeight);
  Image1->setPicture(app::ArtPixmap("run_background.png"));

  BuildDestination();
  BuildFormatList();
  BuildGifPane();
  BuildJpegPane();
  BuildBmpPane();
  BuildTgaPane();
  BuildTifPane();
  BuildIcoPane();
  BuildVideoPane();
  BuildApngPane();
  BuildWebpPane();
  BuildProgress();
  // Runs last, once every control and pane exists.
  FormCreate();
}

TRUN_FORM::~TRUN_FORM() = default;

void TRUN_FORM::BuildDestination() {
  Label(this, QStringLiteral("Output Folder:"), 20, 46, true);
  auto* group = new QButtonGroup(this);
  RadioButton1 = Radio(this, "RadioButton1", QStringLiteral("Original Image Folder"), 128, 45, 180, group);
  RadioButton2 = Radio(this, "RadioButton2", QStringLiteral("To Folder "), 128, 71, 80, group);
  // Starting on "Original Image Folder" matches Edit1 and the folder button being disabled below.
  RadioButton1->setChecked(true);
  // clicked, unlike toggled, fires only on user clicks, so checking a button from code does not
  // run these handlers.
  connect(RadioButton1, &QRadioButton::clicked, this, &TRUN_FORM::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TRUN_FORM::RadioButton2Click);

  Edit1 = Named(new QLineEdit(this), "Edit1", 210, 70, 206, 20);
  Edit1->setEnabled(false);
  // Edit1's events go through this form's eventFilter before they reach the box.
  Edit1->installEventFilter(this);

  // Holds the first 20 x 20 cell of the folder strip and is never shown.
  MAIN_BUTTON5 = new QLabel(this);
  MAIN_BUTTON5->setObjectName("MAIN_BUTTON5");
  const QPixmap folder_strip = app::ArtPixmap("button_folder.png");
  MAIN_BUTTON5->setPixmap(folder_strip.copy(0, 0, 20, 20));
  MAIN_BUTTON5->hide();
  openfolderbutton = Named(new app::TVellButton(this), "openfolderbutton", 422, 70, 20, 20);
  openfolderbutton->setPicture(folder_strip, true);
  openfolderbutton->setGeometry(422, 70, 20, 20);
  openfolderbutton->setToolTip(QStringLiteral("Browse for a folder"));
  openfolderbutton->setEnabled(false);
  connect(openfolderbutton, &app::TVellButton::clicked, this, &TRUN_FORM::openfolderbuttonClick);
}

void TRUN_FORM::BuildFormatList() {
  Label(this, QStringLiteral("Output Format:"), 20, 112, true);
  ComboBox1 = Named(new QComboBox(this), "ComboBox1", 128, 108, 250, 22);
  // Each item's index is the format number used elsewhere. 0 is the GIF animation; 1 to 8 are the
  // still formats in the order of WriteStillPicture's format_index (1 still GIF through 8 icon); 9
  // to 12 are the videos, APNG and WebP. Inserting or reordering items shifts all of these
  // numbers.
  ComboBox1->addItems({"Animation GIF (*.gif)", "Still GIF (*.gif)", "JPEG Bitmap (*.jpg)",
                       "Windows Bitmap (*.bmp)", "Targa Bitmap (*.tga)", "TIFF Bitmap (*.tif)",
                       "PaintBrush (*.pcx)", "Portable Network Graphics (*.png)", "Windows Icon (*.ico)",
                       "MP4 Video with Sound (*.mp4)", "WebM Video with Sound (*.webm)",
                       "Animated PNG (*.png)", "Animated WebP (*.webp)"});
  // With thirteen items and eight rows, the drop-down list scrolls.
  ComboBox1->setMaxVisibleItems(8);
  ComboBox1->setCurrentIndex(0);
  // activated fires only when the user picks an item, not on setCurrentIndex, so setting the index
  // from code does not run ComboBox1Change.
  connect(ComboBox1, &QComboBox::activated, this, &TRUN_FORM::ComboBox1Change);
}

void TRUN_FORM::BuildGifPane() {
  gif_setup = Pane(this, "gif_setup");
  Label(gif_setup, QStringLiteral("Time Delay (Sec.):"), 14, 28);
  ani_delay1 = Named(new QComboBox(gif_setup), "ani_delay1", 124, 24, 110, 22);
  ani_delay1->addItems(
      {"No Time Delay", "0.05 Sec.", "0.1 Sec.", "0.5 Sec.", "0.8 Sec.", "1 Sec.", "2 Sec.", "5 Sec."});
  // Index 2 is "0.1 Sec.", which matches the text box's starting "0.1" below.
  ani_delay1->setCurrentIndex(2);
  connect(ani_delay1, &QComboBox::activated, this, &TRUN_FORM::ani_delay1Select);
  // Lies over the list's text part, so the two read as one box to type into or pick from.
  ani_delay = Named(new QLineEdit(QStringLiteral("0.1"), gif_setup), "ani_delay", 129, 26, 86, 18);
  // This lets eventFilter see keys typed into the box first, so ani_delayKeyPress can screen them.
  ani_delay->installEventFilter(this);

  Label(gif_setup, QStringLiteral("Quality:"), 14, 60);
  auto* quality = new QButtonGroup(gif_setup);
  RadioButton4 = Radio(gif_setup, "RadioButton4", QStringLiteral("General"), 70, 59, 70, quality);
  RadioButton5 = Radio(gif_setup, "RadioButton5", QStringLiteral("Good"), 146, 59, 60, quality);
  RadioButton3 = Radio(gif_setup, "RadioButton3", QStringLiteral("Best"), 212, 59, 60, quality);
  RadioButton6 = Radio(gif_setup, "RadioButton6", QStringLiteral("Fine"), 268, 59, 50, quality);
  // The four quality buttons form one group, and "Good" is the starting choice.
  RadioButton5->setChecked(true);

  Cycle_check = Named(new QCheckBox(QStringLiteral("Cycle"), gif_setup), "Cycle_check", 14, 88, 80, 17);
  Cycle_check->setChecked(true);
}

void TRUN_FORM::BuildJpegPane() {
  jpeg_setup = Pane(this, "jpeg_setup");
  // The 51 spaces between "Low" and "High" set the scale's width in the current font, and the
  // slider and the "100" label are measured from it.
  QLabel* ends =
      Label(jpeg_setup, QStringLiteral("Low") + QString(51, QChar(' ')) + QStringLiteral("High"), 20, 22);
  jpeg_quality =
      Named(new QSlider(Qt::Horizontal, jpeg_setup), "jpeg_quality", 18, 40, ends->width() + 4, 22);
  jpeg_quality->setRange(1, 100);
  jpeg_quality->setValue(80);
  Label(jpeg_setup, QStringLiteral("1"), 20, 64);
  QLabel* hundred = Label(jpeg_setup, QStringLiteral("100"), 0, 64);
  // The "100" label is first created at x 0 only to learn its width, then moved so its right edge
  // meets the scale's. For example, a scale 260 wide and "100" 21 wide put it at 20 + 260 - 21 =
  // 259.
  hundred->move(20 + ends->width() - hundred->width(), 64);
  // Written by hand to match the value 80: the slider is connected only afterwards, so its
  // setValue above ran no handler.
  Label8 = Label(jpeg_setup, QStringLiteral("Quality : 80"), 20, 88, true);
  Label8->setObjectName("Label8");
  Label8->setMinimumWidth(120);
  // valueChanged fires for code changes as well as drags, so a later setValue also updates Label8.
  connect(jpeg_quality, &QSlider::valueChanged, this, &TRUN_FORM::jpeg_qualityChange);
}

void TRUN_FORM::BuildBmpPane() {
  bmp_setup = Pane(this, "bmp_setup");
  auto* colours = new QButtonGroup(bmp_setup);
  bmp_bw = Radio(bmp_setup, "bmp_bw", QStringLiteral("B/W"), 20, 26, 120, colours);
  bmp_bw1 = Radio(bmp_setup, "bmp_bw1", QStringLiteral("B/W_Dithering"), 20, 52, 120, colours);
  bmp_16 = Radio(bmp_setup, "bmp_16", QStringLiteral("16 Color"), 20, 78, 120, colours);
  bmp_256 = Radio(bmp_setup, "bmp_256", QStringLiteral("256 Color"), 160, 26, 140, colours);
  bmp_24 = Radio(bmp_setup, "bmp_24", QStringLiteral("24-Bit True Color"), 160, 52, 140, colours);
  // The five buttons follow the order of BmpColours. Starting on 24-bit matches the StillSettings
  // default kTrueColour.
  bmp_24->setChecked(true);
}

void TRUN_FORM::BuildTgaPane() {
  tga_setup = Pane(this, "tga_setup");
  auto* colours = new QButtonGroup(tga_setup);
  tga_bw = Radio(tga_setup, "tga_bw", QStringLiteral("Monochrome"), 20, 26, 130, colours);
  tga_256 = Radio(tga_setup, "tga_256", QStringLiteral("256 Color"), 20, 52, 130, colours);
  tga_24 = Radio(tga_setup, "tga_24", QStringLiteral("24-Bit True Color"), 20, 78, 130, colours);
  // This default matches DepthChoice::kTrueColour, and the unchecked compression box matches the
  // default false.
  tga_24->setChecked(true);
  tga_comession =
      Named(new QCheckBox(QStringLiteral("Compression"), tga_setup), "tga_comession", 170, 26, 120, 17);
}

void TRUN_FORM::BuildTifPane() {
  TIF_SETUP = Pane(this, "TIF_SETUP");
  auto* colours = new QButtonGroup(TIF_SETUP);
  TIF_BW = Radio(TIF_SETUP, "TIF_BW", QStringLiteral("Monochrome"), 20, 26, 130, colours);
  TIF_256 = Radio(TIF_SETUP, "TIF_256", QStringLiteral("256 Color"), 20, 52, 130, colours);
  TIF_24 = Radio(TIF_SETUP, "TIF_24", QStringLiteral("24-Bit True Color"), 20, 78, 130, colours);
  TIF_24->setChecked(true);
  Label(TIF_SETUP, QStringLiteral("Compression :"), 170, 27);
  TIF_COMBOBOX1 = Named(new QComboBox(TIF_SETUP), "TIF_COMBOBOX1", 170, 48, 130, 22);
  TIF_COMBOBOX1->addItems({"UNCOMPRESSED", "LZW", "JPEG", "ZIP"});
  // The items follow the order of TiffCompressionChoice, and index 0 matches the default
  // kUncompressed.
  TIF_COMBOBOX1->setCurrentIndex(0);
}

void TRUN_FORM::BuildIcoPane() {
  ICO_SETUP = Pane(this, "ICO_SETUP");
  Label(ICO_SETUP, QStringLiteral("Size :"), 14, 27);
  auto* sizes = new QButtonGroup(ICO_SETUP);
  ico_size_16 = Radio(ICO_SETUP, "ico_size_16", QStringLiteral("16*16"), 62, 26, 80, sizes);
  ico_size_32 = Radio(ICO_SETUP, "ico_size_32", QStringLiteral("32*32"), 146, 26, 86, sizes);
  ico_size_64 = Radio(ICO_SETUP, "ico_size_64", QStringLiteral("64*64"), 236, 26, 80, sizes);
  // The 32 x 32 size and 256 colours match the StillSettings defaults kSize32 and kColours256.
  ico_size_32->setChecked(true);
  Label(ICO_SETUP, QStringLiteral("Color :"), 14, 55);
  auto* colours = new QButtonGroup(ICO_SETUP);
  ico_16 = Radio(ICO_SETUP, "ico_16", QStringLiteral("16 Color"), 62, 54, 80, colours);
  ico_256 = Radio(ICO_SETUP, "ico_256", QStringLiteral("256 Color"), 146, 54, 88, colours);
  ico_32 = Radio(ICO_SETUP, "ico_32", QStringLiteral("16M Color"), 236, 54, 82, colours);
  ico_256->setChecked(true);
  ico_tc = Named(new QCheckBox(QStringLiteral("TranspColor "), ICO_SETUP), "ico_tc", 14, 86, 110, 17);
  ico_c = Named(new TColourSwatch(ICO_SETUP), "ico_c", 128, 86, 57, 17);
  // White matches ico_colour's default {255, 255, 255}.
  ico_c->setBrushColor(Qt::white);
  connect(ico_c, &TColourSwatch::mousePressed, this, &TRUN_FORM::ico_cMouseDown);
}

void TRUN_FORM::BuildVideoPane() {
  video_setup = Pane(this, "video_setup");
  Label(video_setup, QStringLiteral("Quality (CRF) :"), 14, 27);
  video_crf = Named(new QSpinBox(video_setup), "video_crf", 124, 24, 80, 22);
  // -1 is the minimum, and the special value text shows "Default" in place of the minimum, so -1
  // means no CRF was chosen. The top of 63 is the WebM limit; the MP4 limit appears only in the
  // tooltip.
  video_crf->setRange(-1, 63);
  video_crf->setSpecialValueText(QStringLiteral("Default"));
  video_crf->setValue(-1);
  video_crf->setToolTip(
      QStringLiteral("Lower is better and larger: MP4 0 to 51 (default 18), WebM 0 to 63 "
                     "(default 24)"));
  video_lossless =
      Named(new QCheckBox(QStringLiteral("Lossless"), video_setup), "video_lossless", 220, 26, 90, 17);
  Label(video_setup, QStringLiteral("The pictures run at the movie's frame rate"), 14, 58);
  Label(video_setup, QStringLiteral("divided by the frame step, with its sound."), 14, 76);
}

// The control pointers are passed by reference, so each call fills its own pane's members.
void TRUN_FORM::BuildAnimatedPictureRows(QGroupBox* pane, const char* prefix, QLineEdit*& delay,
                                         QCheckBox*& movie_delay, QCheckBox*& cycle,
                                         QCheckBox*& transparent) {
  // The prefix and suffix are joined into the object name, so "apng" and "_delay" give
  // "apng_delay".
  const auto name = [prefix](const char* what) { return QByteArray(prefix) + what; };
  Label(pane, QStringLiteral("Time Delay (Sec.):"), 14, 28);
  // The temporary QByteArray lives until the end of the statement, which is long enough for
  // setObjectName, and setObjectName keeps its own copy of the name.
  delay = Named(new QLineEdit(QStringLiteral("0.1"), pane), name("_delay").constData(), 124, 25, 60, 20);
  movie_delay = Named(new QCheckBox(QStringLiteral("Follow the Movie"), pane),
                      name("_movie_delay").constData(), 196, 27, 120, 17);
  // toggled also fires when the box is checked from code, so restored settings disable the delay
  // too. Using `delay` as the context drops the connection if the box is destroyed.
  connect(movie_delay, &QCheckBox::toggled, delay, [delay](bool on) { delay->setEnabled(!on); });
  cycle = Named(new QCheckBox(QStringLiteral("Cycle"), pane), name("_cycle").constData(), 14, 58, 70, 17);
  cycle->setChecked(true);
  transparent = Named(new QCheckBox(QStringLiteral("Transparent Background"), pane),
                      name("_transparent").constData(), 124, 58, 180, 17);
}

void TRUN_FORM::BuildApngPane() {
  apng_setup = Pane(this, "apng_setup");
  BuildAnimatedPictureRows(apng_setup, "apng", apng_delay, apng_movie_delay, apng_cycle, apng_transparent);
}

void TRUN_FORM::BuildWebpPane() {
  webp_setup = Pane(this, "webp_setup");
  BuildAnimatedPictureRows(webp_setup, "webp", webp_delay, webp_movie_delay, webp_cycle, webp_transparent);
  // Lossless starts unchecked, so the quality box below starts enabled.
  webp_lossless =
      Named(new QCheckBox(QStringLiteral("Lossless"), webp_setup), "webp_lossless", 14, 88, 90, 17);
  Label(webp_setup, QStringLiteral("Quality :"), 124, 88);
  webp_quality = Named(new QSpinBox(webp_setup), "webp_quality", 184, 85, 60, 22);
  webp_quality->setRange(0, 100);
  webp_quality->setValue(90);
  // While Lossless is on, the quality number is greyed out.
  connect(webp_lossless, &QCheckBox::toggled, webp_quality,
          [this](bool on) { webp_quality->setEnabled(!on); });
}

void TRUN_FORM::BuildProgress() {
  Label4 = Label(this, QStringLiteral("Current Progress :"), 128, 286);
  Label4->setObjectName("Label4");
  Label4->setMinimumWidth(200);
  Gauge1 = Named(new QProgressBar(this), "Gauge1", 128, 304, 321, 15);
  Gauge1->setTextVisible(false);
  // A range of 0 to 1 with value 0 shows an empty bar until the range or value is changed.
  Gauge1->setRange(0, 1);
  Gauge1->setValue(0);

  VellButton1 = new app::TVellButton(this);
  VellButton1->setObjectName("VellButton1");
  VellButton1->setPicture(app::ArtPixmap("button_start.png"), true);
  VellButton1->setGeometry(22, 176, 84, 84);
  VellButton1->setToolTip(QStringLiteral("Start"));
  connect(VellButton1, &app::TVellButton::clicked, this, &TRUN_FORM::VellButton1Click);

  VellButton2 = new app::TVellButton(this);
  VellButton2->setObjectName("VellButton2");
  VellButton2->setPicture(app::ArtPixmap("button_close.png"), true);
  // This places the button at x 476 - 64 = 412, so its right edge at 468 sits 8 pixels in from the
  // window's edge. The frameless window has no other close control.
  VellButton2->setGeometry(kWidth - 64, 1, 56, 22);
  VellButton2->setToolTip(QStringLiteral("Close"));
  connect(VellButton2, &app::TVellButton::clicked, this, &TRUN_FORM::VellButton2Click);
}

// Returns the chosen folder's path. Only folders are listed, hidden ones included, without "." and
// "..".
std::optional<QString> BrowseForFolder(QWidget* owner, const QString& start) {
  QFileDialog dialog(owner, QStringLiteral("Choose the output folder"), start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
  // Cancelling, or accepting with nothing selected, gives an empty result instead of a path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QColor> PickColour(QWidget* owner, const QColor& current) {
  const QColor chosen = QColorDialog::getColor(current, owner, QStringLiteral("Transparent colour"));
  // QColorDialog::getColor returns an invalid colour when the user cancels, and that becomes an
  // empty result.
  if (!chosen.isValid()) return std::nullopt;
  return chosen;
}

}  // namespace gleam::convert
