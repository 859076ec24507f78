// Output size, proportions, interpolation, sampling and the picture count.
#include <QButtonGroup>
#include <QLineEdit>

#include "converter/app/frame_geometry.h"
#include "converter/app/main_window.h"
#include "converter/convert/picture_count.h"
#include "converter/convert/rounding.h"

namespace gleam::app {
namespace {

// Creates a label at a fixed position and sizes it to its text.
QLabel* Label(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// Every spin box is 20 pixels high with an upper bound of 10000. Keyboard tracking makes
// valueChanged fire on each keystroke, which is why the size coupling needs size_coupling_.
QSpinBox* SpinEdit(QWidget* parent, const char* name, int left, int top, int width, int minimum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setGeometry(left, top, width, 20);
  spin->setRange(minimum, 10000);
  spin->setValue(value);
  spin->setKeyboardTracking(true);
  return spin;
}

}  // namespace

void TForm1::BuildOutputArea() {
  Label44 = Label(this, "Label44", "Output Size:", 525, 165);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setGeometry(599, 163, 172, 20);
  ComboBox2->addItems({"Original Size", "User-defined"});
  // activated fires only for user choices, so a programmatic setCurrentIndex, as in ShowNoMovie,
  // does not reach ComboBox2Change.
  connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);

  Label14 = Label(this, "Label14", "Width:", 599, 198);
  pic_width = SpinEdit(this, "pic_width", 632, 195, 46, 0, 0);
  Label15 = Label(this, "Label15", "Height:", 687, 198);
  pic_height = SpinEdit(this, "pic_height", 724, 195, 46, 0, 0);
  // Each size box rescales the other through size_ratio while keep_ratio is on.
  connect(pic_width, &QSpinBox::valueChanged, this, &TForm1::pic_widthChange);
  connect(pic_height, &QSpinBox::valueChanged, this, &TForm1::pic_heightChange);

  CheckBox5 = new QCheckBox(QStringLiteral("  Constrain Proportion"), this);
  CheckBox5->setObjectName("CheckBox5");
  CheckBox5->setGeometry(600, 228, 173, 18);
  CheckBox5->setChecked(true);
  connect(CheckBox5, &QCheckBox::clicked, this, &TForm1::CheckBox5Click);

  Label18 = Label(this, "Label18", "Interpolation Option for resize:", 522, 256);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(665, 253, 105, 20);
  ComboBox1->addItems({"Smooth", "Sharpen", "Sawtooth"});
  // Default interpolation is index 1. Setting it here does not emit activated, so ComboBox1Change
  // does not run for this default.
  ComboBox1->setCurrentIndex(1);
  connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);

  RadioButton1 = new QRadioButton(QStringLiteral("Automatic detection"), this);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton1->setGeometry(520, 314, 122, 17);
  RadioButton3 = new QRadioButton(QStringLiteral("Manually"), this);
  RadioButton3->setObjectName("RadioButton3");
  RadioButton3->setGeometry(520, 361, 113, 17);
  auto* sampling = new QButtonGroup(this);
  sampling->addButton(RadioButton1);
  sampling->addButton(RadioButton3);
  // The button group makes the two buttons exclusive. Because this check comes before the
  // connects, RadioButton1Click is not run; the matching enabled states are set by hand below.
  RadioButton1->setChecked(true);
  // Each toggled handler acts only when its button turns on, so one switch runs exactly one Click
  // handler.
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton1Click();
  });
  connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton3Click();
  });

  IPS = SpinEdit(this, "IPS", 539, 334, 40, 1, 1);
  Label6 = Label(this, "Label6", "frames snatch at a picture.", 583, 337);
  total_info = Label(this, "total_info", " ", 648, 315);
  IPS1 = SpinEdit(this, "IPS1", 635, 351, 40, 1, 999);
  Label1 = Label(this, "Label1", "Total frames.", 677, 354);
  // The manual count controls start hidden and disabled.
  IPS1->hide();
  IPS1->setEnabled(false);
  Label1->hide();
  Label1->setEnabled(false);
  // Both boxes trigger ApplyPictureCount, though it reads only IPS.
  connect(IPS, &QSpinBox::valueChanged, this, &TForm1::IPSChange);
  connect(IPS1, &QSpinBox::valueChanged, this, &TForm1::IPSChange);

  Label5 = Label(this, "Label5", "If you can not get correct GIF file from SWF,", 538, 379);
  Label12 = Label(this, "Label12", "please select this option", 538, 392);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(519, 426, 146, 26);
  effects_Image = new QLabel(this);
  effects_Image->setObjectName("effects_Image");
  effects_Image->setGeometry(534, 430, 20, 20);
  effects_Image->setScaledContents(true);
  effects_Image->setPixmap(ImageList1.value(0));
  Label11 = Label(this, "Label11", "None", 575, 433);

  VellButton1 = new TVellButton(this);
  VellButton1->setObjectName("VellButton1");
  VellButton1->setPicture(ArtPixmap("button_effects.png"), true);
  VellButton1->setGeometry(688, 426, 66, 25);
  VellButton1->setToolTip(QStringLiteral("Choose an effect"));
  connect(VellButton1, &TVellButton::clicked, this, &TForm1::VellButton1Click);
  RUN_BUTTON = new TVellButton(this);
  RUN_BUTTON->setObjectName("RUN_BUTTON");
  RUN_BUTTON->setPicture(ArtPixmap("button_run.png"), true);
  RUN_BUTTON->setGeometry(657, 478, 93, 44);
  RUN_BUTTON->setToolTip(QStringLiteral("Convert"));
  connect(RUN_BUTTON, &TVellButton::clicked, this, &TForm1::RUN_BUTTONClick);

  // Any key typed into a size edit makes the size user-defined (seen by eventFilter).
  pic_width->findChild<QLineEdit*>()->setObjectName("pic_width_edit");
  pic_height->findChild<QLineEdit*>()->setObjectName("pic_height_edit");
}

// Either choice resets both boxes to the movie's size. keep_ratio is off during this, so the two
// writes do not rescale each other. CheckBox5Click then takes the ratio from the reset values.
// Choosing user-defined also focuses the width box.
void TForm1::ComboBox2Change() {
  keep_ratio = false;
  pic_width->setValue(movie_width);
  pic_height->setValue(movie_height);
  if (ComboBox2->currentIndex() == 1) pic_width->setFocus();
  CheckBox5Click();
}

// When checked with a nonzero height, the ratio comes from the current boxes: 550 and 400 give
// 1.375, shown in the label. A zero height keeps the previous ratio and text.
void TForm1::CheckBox5Click() {
  if (CheckBox5->isChecked()) {
    keep_ratio = true;
    if (pic_height->value() != 0) {
      size_ratio = static_cast<double>(pic_width->value()) / pic_height->value();
      CheckBox5->setText(QStringLiteral("  Constrain Proportion  ") +
                         QString::fromStdString(FormatHashDotHash(size_ratio)) + QStringLiteral(" : 1"));
    }
  } else {
    keep_ratio = false;
    CheckBox5->setText(QStringLiteral("  Constrain Proportion"));
  }
}

// The partner's value is written with the coupling held off: the edits report every
// keystroke, and a partner value fed back would rewrite the number being typed (275 typed
// as a width would end as 165 after "2" became 1 and "1" became "17").
void TForm1::pic_widthChange() {
  if (!keep_ratio || size_coupling_) return;
  const int w = pic_width->value();
  // A zero ratio, as left by ShowNoMovie, means there is no proportion to keep, so the height is
  // untouched.
  if (size_ratio == 0) return;
  size_coupling_ = true;
  // Ratio 1.375 and width 275 give a height of 200, rounded half to even.
  pic_height->setValue(convert::RoundHalfEven32(w / size_ratio));
  size_coupling_ = false;
}

void TForm1::pic_heightChange() {
  if (!keep_ratio || size_coupling_) return;
  const int h = pic_height->value();
  size_coupling_ = true;
  // Height 200 times ratio 1.375 gives a width of 275.
  pic_width->setValue(convert::RoundHalfEven32(h * size_ratio));
  size_coupling_ = false;
}

void TForm1::ComboBox1Change() {
  save_image->zoom_filter = imaging::FilterForInterpolationIndex(ComboBox1->currentIndex());
}

// Only the automatic-sampling controls stay enabled; RadioButton3Click is the mirror image.
void TForm1::RadioButton1Click() {
  IPS->setEnabled(true);
  Label6->setEnabled(true);
  IPS1->setEnabled(false);
  Label1->setEnabled(false);
}

void TForm1::RadioButton3Click() {
  IPS1->setEnabled(true);
  Label1->setEnabled(true);
  IPS->setEnabled(false);
  Label6->setEnabled(false);
}

void TForm1::IPSChange() {
  ApplyPictureCount();
}

// Both the picture count and its label follow the current start_frame, end_frame and IPS value, so
// this must run after any of them changes.
void TForm1::ApplyPictureCount() {
  picture_count = convert::PictureCount(start_frame, end_frame, IPS->value());
  total_info->setText(QString::fromStdString(convert::TotalInfoText(picture_count, IPS->value())));
  total_info->adjustSize();
}

// Called after start_frame or end_frame changes. The work count is end minus start: 10 and 60 give
// 50.
void TForm1::RefreshRange() {
  work_info->setText(QString::number(end_frame - start_frame) + QStringLiteral(" Frames."));
  work_info->adjustSize();
  ApplyPictureCount();
}

}  // namespace gleam::app
