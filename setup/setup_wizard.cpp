/*
 * Builds the installer's wizard as one fixed-size white form holding seven page widgets, all
 * created hidden and stacked at its origin. ShowPage hides the current page and shows another, so
 * only one page is visible at a time. Buttons are wired to slots that step between pages. The
 * folder typed on the destination page is copied to the ready page's label, and Install passes
 * that label's text to the install step, which ends on the finish page. Every Cancel goes through
 * one exit question, and closeEvent asks the same question unless an exit was already confirmed or
 * the finish page is showing.
 */
#include "setup/setup_wizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>

#include "platform/shell_open.h"
#include "platform/user_folders.h"
#include "setup/artwork.h"
#include "setup/install_folders.h"
#include "setup/licence_text.h"

namespace gleam::setup {

namespace {

// Every page fills this area at the form's origin; AddPage gives each page this size and ShowPage
// moves it to 0, 0.
constexpr int kPageWidth = 496;
constexpr int kPageHeight = 360;

// Lines that do not fit wrap below instead of running out of the window.
void FitWidth(QLabel* label, int width) {
  // With wrapping on, heightForWidth gives the height of the wrapped text at the fixed width.
  label->setWordWrap(true);
  label->setFixedWidth(width);
  // An empty label has no height for a width (-1): it keeps the height of one line.
  const int height = label->heightForWidth(width);
  label->setFixedHeight(height > 0 ? height : label->fontMetrics().height());
}

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int pixel_size = 0, bool bold = false) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  if (pixel_size > 0) font.setPixelSize(pixel_size);
  font.setBold(bold);
  label->setFont(font);
  label->move(x, y);
  // The label runs to 12 pixels short of the parent's right edge; for example, at x 176 on a
  // 496-wide page it is 308 wide. A pixel_size of 0 keeps the inherited font size.
  FitWidth(label, parent->width() - x - 12);
  return label;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, int x) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // All buttons sit at y 324, below the rule at 312. The x picks the column: 252 for Back, 327 for
  // Next or Install, and 410 for Cancel or Finish.
  button->setGeometry(x, 324, 75, 25);
  return button;
}

QWidget* AddPage(QWidget* parent, const char* name) {
  auto* page = new QWidget(parent);
  page->setObjectName(QString::fromLatin1(name));
  page->setGeometry(0, 0, kPageWidth, kPageHeight);
  // Auto-fill makes the palette's white Window colour cover whatever lies behind the page.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Qt::white);
  page->setPalette(palette);
  page->hide();
  return page;
}

// A sunken horizontal line the full width of the page. Every page draws one at y 312 above its
// buttons, and the inner pages draw another at y 58 under the header.
void AddRule(QWidget* page, int y) {
  auto* rule = new QFrame(page);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(0, y, kPageWidth, 2);
}

// The band at the top of the inner pages: bold title, explanation, icon, rule below.
void AddHeader(QWidget* page, const QString& title, const QString& subtitle) {
  QLabel* title_label = AddLabel(page, title, 24, 12, 0, true);
  QLabel* subtitle_label = AddLabel(page, subtitle, 40, 30);
  // The subtitle is refitted to 390 pixels so that its text ends at x 430, left of the icon at
  // 436.
  FitWidth(subtitle_label, 390);
  // A subtitle of two lines starts higher, with the title, so that it ends clear of the rule.
  if (subtitle_label->height() > subtitle_label->fontMetrics().lineSpacing() + 2) {
    title_label->move(24, 6);
    subtitle_label->move(40, 22);
  }
  auto* icon = new QLabel(page);
  icon->setPixmap(PageIcon());
  icon->setGeometry(436, 6, 48, 48);
  AddRule(page, 58);
}

QLabel* AddSidePicture(QWidget* page) {
  auto* picture = new QLabel(page);
  picture->setPixmap(SidePicture());
  // The picture covers the left 164 pixels; the text of the welcome and finish pages starts beside
  // it at x 176.
  picture->setGeometry(0, 0, 164, 312);
  return picture;
}

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TForm1::TForm1(SetupContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
  // When the context supplies no check, the platform's administrator test is used; every later
  // admin check goes through context_.is_admin.
  if (!context_.is_admin) context_.is_admin = platform::IsUserAdmin;
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(QStringLiteral("Setup-Tarnwell Gleamcast Converter"));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(494, 358);
  QFont small_font(QStringLiteral("Liberation Sans"));
  small_font.setPixelSize(11);
  setFont(small_font);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // BuildPages must run first, because FormCreate hides and shows the pages it creates.
  BuildPages();
  FormCreate();
}

// The widgets are children of the form or its pages and are owned through their Qt parents. The
// member pointers kept here are the ones the slots and the install step use.
void TForm1::BuildPages() {
  // Welcome.
  Panel1 = AddPage(this, "Panel1");
  AddSidePicture(Panel1);
  AddLabel(Panel1, QStringLiteral("Welcome to the Tarnwell Gleamcast "), 176, 16, 16, true);
  AddLabel(Panel1, QStringLiteral("Converter Setup Wizard"), 176, 38, 16, true);
  AddLabel(Panel1, QStringLiteral("This will install Tarnwell Gleamcast Converter 3.1 on your computer."),
           176, 92);
  AddLabel(Panel1, QStringLiteral("Click Next to continue,or Cancel to exit Setup."), 176, 134);
  AddRule(Panel1, 312);
  Button1 = AddButton(Panel1, "Button1", QStringLiteral("Next >"), 327);
  Button2 = AddButton(Panel1, "Button2", QStringLiteral("Cancel"), 410);

  // Licence agreement.
  Panel1_5 = AddPage(this, "Panel1_5");
  AddHeader(Panel1_5, QStringLiteral("License Agreement"),
            QStringLiteral("Please read the following important information before continuing."));
  AddLabel(Panel1_5,
           QStringLiteral("Please read the following License Agreement. You must accept the terms of this"),
           40, 70);
  AddLabel(Panel1_5, QStringLiteral("agreement before continuing with the installation."), 40, 86);
  Memo1 = new QTextEdit(Panel1_5);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(40, 108, 416, 150);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setPlainText(QString::fromUtf8(kLicenceText));
  RadioButton1 = new QRadioButton(QStringLiteral("I accept the agreement"), Panel1_5);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(40, 264, 300, 20);
  RadioButton2 = new QRadioButton(QStringLiteral("I don't accept the agreement"), Panel1_5);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(40, 284, 300, 20);
  // The licence page opens with refusal chosen and Next disabled; only RadioButton1Click enables
  // Next.
  RadioButton2->setChecked(true);
  AddRule(Panel1_5, 312);
  Button17 = AddButton(Panel1_5, "Button17", QStringLiteral("< Back"), 252);
  Button13 = AddButton(Panel1_5, "Button13", QStringLiteral("Next >"), 327);
  Button13->setEnabled(false);
  Button16 = AddButton(Panel1_5, "Button16", QStringLiteral("Cancel"), 410);

  // Destination.
  Panel2 = AddPage(this, "Panel2");
  AddHeader(Panel2, QStringLiteral("Select Destination Location"),
            QStringLiteral("Where should Tarnwell Gleamcast Converter be install?"));
  AddLabel(Panel2,
           QStringLiteral("Setup will install Tarnwell Gleamcast Converter into the following folder."), 40,
           84);
  AddLabel(
      Panel2,
      QStringLiteral("To continue,click Next,If you would like to select a different folder,click Browse."),
      40, 116);
  Edit1 = new QLineEdit(Panel2);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(40, 144, 330, 24);
  Button5 = new QPushButton(QStringLiteral("Browse..."), Panel2);
  Button5->setObjectName(QStringLiteral("Button5"));
  Button5->setGeometry(381, 143, 75, 26);
  AddLabel(Panel2, QStringLiteral("The program requires at least 3 MB of disk space."), 40, 286);
  AddRule(Panel2, 312);
  Button6 = AddButton(Panel2, "Button6", QStringLiteral("< Back"), 252);
  Button3 = AddButton(Panel2, "Button3", QStringLiteral("Next >"), 327);
  Button4 = AddButton(Panel2, "Button4", QStringLiteral("Cancel"), 410);

  // Additional tasks.
  Panel3 = AddPage(this, "Panel3");
  AddHeader(Panel3, QStringLiteral("Select Additional Tasks"),
            QStringLiteral("which additional tasks should be performed?"));
  // One paragraph, so that it wraps between words and the product's name stays together.
  AddLabel(
      Panel3,
      QStringLiteral("Select the additional tasks you would like setup to perform while installing Tarnwell "
                     "Gleamcast Converter,then click Next."),
      40, 76);
  AddLabel(Panel3, QStringLiteral("Additional icons:"), 40, 124);
  CheckBox1 = new QCheckBox(QStringLiteral("Create a desktop icon"), Panel3);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(56, 146, 300, 20);
  // Ticked by default; Button7Click and the install step both read it.
  CheckBox1->setChecked(true);
  AddRule(Panel3, 312);
  Button10 = AddButton(Panel3, "Button10", QStringLiteral("< Back"), 252);
  Button7 = AddButton(Panel3, "Button7", QStringLiteral("Next >"), 327);
  Button8 = AddButton(Panel3, "Button8", QStringLiteral("Cancel"), 410);

  // Ready to install.
  Panel4 = AddPage(this, "Panel4");
  AddHeader(
      Panel4, QStringLiteral("Ready to install"),
      QStringLiteral("Setup now ready to begin installing Tarnwell Gleamcast Converter on your computer."));
  AddLabel(Panel4,
           QStringLiteral(
               "Click install to continue with the installation,or click Back if you want to review or"),
           40, 72);
  AddLabel(Panel4, QStringLiteral("change any settings."), 40, 88);
  auto* box = new QGroupBox(Panel4);
  box->setGeometry(40, 112, 416, 186);
  AddLabel(box, QStringLiteral("Destination location:"), 10, 10);
  ready_destination = AddLabel(box, QString(), 26, 28);
  ready_destination->setObjectName(QStringLiteral("ready_destination"));
  // Kept to one line at a fixed size. Its text is the destination that Install reads, so it holds
  // the path exactly as Button7Click copied it.
  ready_destination->setWordWrap(false);
  ready_destination->setFixedSize(380, 16);
  AddLabel(box, QStringLiteral("Start Menu folder:"), 10, 56);
  AddLabel(box, QStringLiteral("Tarnwell Gleamcast Converter"), 26, 74);
  AddLabel(box, QStringLiteral("Additional tasks:"), 10, 102);
  AddLabel(box, QStringLiteral("Additional icons:"), 26, 120);
  ready_desktop_icon = AddLabel(box, QStringLiteral("Create a desktop icon"), 42, 138);
  ready_desktop_icon->setObjectName(QStringLiteral("ready_desktop_icon"));
  AddRule(Panel4, 312);
  Button12 = AddButton(Panel4, "Button12", QStringLiteral("< Back"), 252);
  Button9 = AddButton(Panel4, "Button9", QStringLiteral("Install"), 327);
  Button11 = AddButton(Panel4, "Button11", QStringLiteral("Cancel"), 410);

  // Installing.
  Panel5 = AddPage(this, "Panel5");
  AddHeader(
      Panel5, QStringLiteral("Installing"),
      QStringLiteral("Please wait while Setup installs Tarnwell Gleamcast Converter on your Computer."));
  AddLabel(Panel5, QStringLiteral("Extracting files..."), 40, 84);
  // Shows the destination until the install step writes each file's path here.
  installing_file = AddLabel(Panel5, QString(), 40, 104);
  installing_file->setObjectName(QStringLiteral("installing_file"));
  installing_file->setWordWrap(false);
  installing_file->setFixedSize(416, 16);
  ProgressBar1 = new QProgressBar(Panel5);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(40, 128, 416, 20);
  ProgressBar1->setTextVisible(false);
  AddRule(Panel5, 312);
  Button14 = AddButton(Panel5, "Button14", QStringLiteral("Cancel"), 410);

  // Finish.
  Panel6 = AddPage(this, "Panel6");
  AddSidePicture(Panel6);
  AddLabel(Panel6, QStringLiteral("Completing the Setup Wizard."), 176, 16, 16, true);
  AddLabel(Panel6, QStringLiteral("Setup has finished installing Tarnwell Gleamcast Converter on "), 176, 72);
  AddLabel(Panel6, QStringLiteral("your computer. The application may be launched by click the"), 176, 88);
  AddLabel(Panel6, QStringLiteral("installed icon."), 176, 104);
  AddLabel(Panel6, QStringLiteral("Click Finish to exit Setup"), 176, 136);
  CheckBox2 = new QCheckBox(QStringLiteral("Launch Tarnwell Gleamcast Converter"), Panel6);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setGeometry(176, 170, 300, 20);
  // Ticked by default; Finish opens the installed program only while this box is ticked.
  CheckBox2->setChecked(true);
  AddRule(Panel6, 312);
  Button15 = AddButton(Panel6, "Button15", QStringLiteral("Finish"), 410);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  // The licence page's Cancel is connected to Button2Click directly; the Cancel buttons of the
  // other pages reach it through their own slots.
  connect(Button16, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
  connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
  connect(Button17, &QPushButton::clicked, this, &TForm1::Button17Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);
}

void TForm1::FormCreate() {
  // Every page is hidden first, since ShowPage hides only the page it showed last.
  for (QWidget* page : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel5, Panel6}) page->hide();
  ShowPage(Panel1);
  // Empty here, as ProgramFilesSuffix returns it; the value becomes part of the superuser's
  // default folder.
  program_files_suffix = ProgramFilesSuffix();
}

void TForm1::ShowPage(QWidget* page) {
  // Only the page shown last is hidden, which keeps a single page visible as long as every page
  // change goes through here.
  if (current_page_ != nullptr) current_page_->hide();
  page->move(0, 0);
  page->show();
  current_page_ = page;
}

void TForm1::Button1Click() {
  ShowPage(Panel1_5);
}

void TForm1::RadioButton1Click() {
  Button13->setEnabled(true);
}

void TForm1::RadioButton2Click() {
  Button13->setEnabled(false);
}

void TForm1::Button13Click() {
  // Recomputed on each pass through the licence page, replacing any folder typed earlier. For
  // example, for the superuser with an empty suffix the result is /opt/ followed by the product
  // name.
  Edit1->setText(Text(DefaultInstallFolder(context_.is_admin(), program_files_suffix)));
  ShowPage(Panel2);
}

void TForm1::Button17Click() {
  ShowPage(Panel1);
}

void TForm1::Button5Click() {
  const QString folder = context_.boxes->BrowseFolder(this, QStringLiteral("Select Destination Location:"));
  // An empty result leaves the typed folder unchanged.
  if (!folder.isEmpty()) Edit1->setText(folder);
}

void TForm1::Button3Click() {
  ShowPage(Panel3);
}

void TForm1::Button6Click() {
  ShowPage(Panel1_5);
}

void TForm1::Button7Click() {
  // The typed folder is copied here because Install reads the ready page's label, not the edit
  // field. The desktop icon line is shown only when its box is ticked.
  ready_destination->setText(Edit1->text());
  installing_file->setText(Edit1->text());
  ready_desktop_icon->setVisible(CheckBox1->isChecked());
  ShowPage(Panel4);
}

void TForm1::Button10Click() {
  ShowPage(Panel2);
}

void TForm1::Button9Click() {
  // Cleared so that each press of Install allows PayloadFailure one automatic retry in the
  // documents folder.
  payload_retry_used_ = false;
  RunInstallStep(ready_destination->text().toStdString());
}

void TForm1::Button12Click() {
  ShowPage(Panel3);
}

void TForm1::Button2Click() {
  // Shared by every Cancel button; the installer ends only when the answer is yes.
  if (AskExit()) EndInstaller();
}

void TForm1::Button4Click() {
  Button2Click();
}

void TForm1::Button8Click() {
  Button2Click();
}

void TForm1::Button11Click() {
  Button2Click();
}

void TForm1::Button15Click() {
  if (CheckBox2->isChecked()) {
    // The wizard is hidden and pending events are processed so that it disappears before the
    // installed program opens.
    hide();
    QCoreApplication::processEvents();
    // install_dir_ ends in a slash, so the program's file name is appended directly.
    platform::ShellOpen(Text(install_dir_) + QStringLiteral("Gleamcast"));
  }
  EndInstaller();
}

bool TForm1::AskExit() {
  // Returns the answer to the question asked both by every Cancel button and by the window's close
  // button.
  return context_.boxes->AskYesNo(
      this, QStringLiteral("Tip"),
      QStringLiteral("Exit Setup is not complete\uFF0CIf you exit now, the program will not "
                     "be installed.\rYou may run setup again another time to complete the "
                     "installed.\rExit Setup?"),
      platform::MessageBoxes::Icon::None);
}

void TForm1::EndInstaller() {
  // close_confirmed_ is set before close() so that closeEvent accepts without asking again.
  ended_ = true;
  close_confirmed_ = true;
  close();
  // A wizard hidden before it closes (to start the converter) is no longer a visible last
  // window whose closing ends the event loop: the installer ends it itself.
  QCoreApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // On the finish page, or after a confirmed exit, the window closes without a question.
  if (close_confirmed_ || current_page_ == Panel6) {
    ended_ = true;
    event->accept();
    return;
  }
  if (AskExit()) {
    // The flags are set as in EndInstaller, so a later close is not questioned again.
    ended_ = true;
    close_confirmed_ = true;
    event->accept();
  } else {
    // Refusing keeps the window open on the page it was showing.
    event->ignore();
  }
}

}  // namespace gleam::setup
