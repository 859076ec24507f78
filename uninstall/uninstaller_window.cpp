/*
 * Runs the uninstaller in one of two roles, chosen by the file name of its own program. The
 * launcher asks for confirmation, checks for a running converter, copies itself and the uninstall
 * list into a fresh private temporary folder, then starts that copy. The remover reads the list in
 * FormCreate. On its first timer tick after show, it deletes the menu group, the uninstall key and
 * every listed path, then its own temporary folder. The flags ended_, cancelled_ and
 * converter_running_, together with exit_status_, carry the outcome. FormCreate must run before
 * show, and main exits without a window when ended() is true.
 */
#include "uninstall/uninstaller_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include "platform/menu_group.h"
#include "platform/platform_error.h"
#include "platform/process_list.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"
#include "platform/user_store.h"
#include "uninstall/install_record.h"

namespace gleam::uninstall {

namespace fs = std::filesystem;
using platform::MessageBoxes;

namespace {

const QString kTip = QStringLiteral("Tip");

// The explicit size is needed because a string_view need not end in a null.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, bool bold = false) {
  auto* label = new QLabel(text, parent);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  label->move(x, y);
  // Sizes the label to its text, since no geometry is given.
  label->adjustSize();
  return label;
}

// The small icon at the top right: a bin drawn in the product's colours.
QPixmap PageIcon() {
  QPixmap icon(32, 32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 70, 140), 2));
  painter.setBrush(QColor(210, 225, 250));
  painter.drawRoundedRect(8, 9, 16, 19, 2, 2);
  painter.drawLine(5, 7, 27, 7);
  painter.drawLine(13, 4, 19, 4);
  for (int x : {13, 16, 19}) painter.drawLine(x, 13, x, 24);
  return icon;
}

}  // namespace

// Only the file name is compared; the folder is ignored.
Role RoleOf(const fs::path& own_executable) {
  return own_executable.filename() == fs::path(std::string(kTemporaryCopyName)) ? Role::Remover
                                                                                : Role::Launcher;
}

UninstallContext DefaultContext(MessageBoxes* boxes) {
  UninstallContext context;
  context.own_executable = platform::OwnExecutablePath();
  context.boxes = boxes;
  // Any process whose name contains the converter's file name counts.
  context.converter_running = [] { return platform::AnyProcessNameContains(kConverterFileName); };
  context.unattended = platform::UnattendedRun();
  // Captures the unattended flag by value, because the lambda outlives this function's local
  // context.
  context.start_program = [unattended = context.unattended](const fs::path& program, const fs::path& folder) {
    if (!unattended) {
      // Not unattended: returns as soon as the detached start succeeds or fails.
      return QProcess::startDetached(QString::fromStdString(program.string()), {},
                                     QString::fromStdString(folder.string()));
    }
    // An unattended uninstall is over when the remover is: the caller waits for our exit.
    QProcess remover;
    // The remover's output goes to this process's own output.
    remover.setProcessChannelMode(QProcess::ForwardedChannels);
    remover.setWorkingDirectory(QString::fromStdString(folder.string()));
    remover.start(QString::fromStdString(program.string()), {});
    // -1 means no time limit for either the start or the end.
    if (!remover.waitForStarted(-1) || !remover.waitForFinished(-1)) return false;
    // A crash or a nonzero code counts as failure, which RunLauncher turns into exit status 1.
    return remover.exitStatus() == QProcess::NormalExit && remover.exitCode() == 0;
  };
  return context;
}

TForm1::TForm1(UninstallContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(QStringLiteral("Gleamcast Uninstall"));
  setFixedSize(496, 360);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // Started only by showEvent, so the removal waits a second after the window shows.
  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  BuildPage();
  // Centred on the screen, like the question before it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres the window in the primary screen's available area.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void TForm1::BuildPage() {
  auto* page = new QFrame(this);
  page->setObjectName(QStringLiteral("Panel1"));
  page->setGeometry(0, 0, 496, 360);
  page->setFrameShape(QFrame::Panel);
  page->setFrameShadow(QFrame::Sunken);
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Qt::white);
  page->setPalette(palette);

  AddLabel(page, QStringLiteral("Uninstall Status"), 24, 18, true);
  AddLabel(page, QStringLiteral("Please wait while Gleamcast is removed from your computer."), 40, 40);
  auto* icon = new QLabel(page);
  icon->setPixmap(PageIcon());
  icon->setGeometry(446, 14, 32, 32);
  auto* rule = new QFrame(page);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(2, 62, 492, 2);

  AddLabel(page, QStringLiteral("Uninstall Gleamcast..."), 40, 96);
  path_label_ = new QLabel(page);
  // Tests find this label and the bar by these object names.
  path_label_->setObjectName(QStringLiteral("Label4"));
  path_label_->setGeometry(40, 122, 416, 18);
  ProgressBar1 = new QProgressBar(page);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(40, 148, 416, 20);
  ProgressBar1->setTextVisible(false);

  auto* rule2 = new QFrame(page);
  rule2->setFrameShape(QFrame::HLine);
  rule2->setFrameShadow(QFrame::Sunken);
  rule2->setGeometry(2, 310, 492, 2);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), page);
  cancel->setObjectName(QStringLiteral("Button1"));
  cancel->setGeometry(400, 322, 75, 25);  // no action: the removal cannot be stopped half way
}

void TForm1::FormCreate() {
  if (RoleOf(context_.own_executable) == Role::Launcher) {
    RunLauncher();
  } else {
    RunRemover();
  }
}

void TForm1::RunLauncher() {
  // A "no" answer ends the launcher at once, before any folder or copy is made.
  if (!context_.boxes->AskYesNo(
          this, kTip,
          QStringLiteral(
              "Are you sure you want to completely remove Gleamcast Converter and all of it's components?"),
          MessageBoxes::Icon::Question)) {
    cancelled_ = true;
    ended_ = true;
    return;
  }
  // The window still opens: ended_ stays false, and Timer1Timer checks converter_running_ before
  // cancelled_.
  if (context_.converter_running()) {
    cancelled_ = true;
    converter_running_ = true;
    return;  // the window opens; its first tick reports the running converter
  }
  // The copy goes into a fresh folder only this user can enter, never a fixed name in a
  // shared folder where another user could have put a program of their own.
  const fs::path own_folder = context_.own_executable.parent_path();
  std::error_code error;
  try {
    temporary_folder_ = platform::MakePrivateTempFolder(kTemporaryFolderPrefix);
  } catch (const platform::PlatformError&) {
    // A folder that cannot be made takes the same error path as a failed copy.
    error = std::make_error_code(std::errc::io_error);
  }
  // Only used when the folder exists, because a copy is attempted only without error.
  const fs::path copy = temporary_folder_ / std::string(kTemporaryCopyName);
  if (!error) fs::copy_file(context_.own_executable, copy, fs::copy_options::overwrite_existing, error);
  // A context with no start function is treated like a failed copy.
  if (error || !context_.start_program) {
    context_.boxes->Tell(this, QString::fromLatin1(kApplicationTitle), QStringLiteral("Uninstall error!"),
                         MessageBoxes::Icon::None);
    ended_ = true;
    return;
  }
  // A missing list is not reported here: the copy finds none and says so.
  std::error_code list_error;
  // Any error is ignored here; the started copy will find no list and report it.
  fs::copy_file(own_folder / std::string(kUninstallListName),
                temporary_folder_ / std::string(kUninstallListName), fs::copy_options::overwrite_existing,
                list_error);
  // The launcher is ended either way; only a failed start, or a failed unattended removal, sets
  // status 1.
  if (!context_.start_program(copy, temporary_folder_)) exit_status_ = 1;
  ended_ = true;
}

void TForm1::RunRemover() {
  const fs::path own_folder = context_.own_executable.parent_path();
  std::optional<std::vector<std::string>> lines;
  try {
    // A read failure leaves lines empty, just like a wrong marker, so both share the error path.
    lines = ParseUninstallList(platform::ReadTextFile(own_folder / std::string(kUninstallListName)));
  } catch (const platform::PlatformError&) {
  }
  if (!lines) {
    cancelled_ = true;
    context_.boxes->Tell(this, QString::fromLatin1(kApplicationTitle), QStringLiteral("Uninstall error!"),
                         MessageBoxes::Icon::None);
    exit_status_ = 1;
    ended_ = true;
    // Even on failure the remover removes its own private folder, if it qualifies.
    RemoveOwnTemporaryFolder();
    return;
  }
  // list_[0] is the marker; the paths start at index 1.
  list_ = std::move(*lines);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The timer starts only on the first show of a form that is not ended, so showing again does not
  // run the removal twice.
  if (!Timer1.isActive() && !ended_) Timer1.start();
}

void TForm1::Timer1Timer() {
  // Stopping first makes every tick a single run.
  Timer1.stop();
  if (converter_running_) {
    context_.boxes->Tell(this, kTip, QStringLiteral("Gleamcast Converter Runing\uFF0CCan't Uninstall!"),
                         MessageBoxes::Icon::Error);
    exit_status_ = 1;
    End();
    return;
  }
  // Covers a declined launcher, a remover with a bad list and a finished run.
  if (cancelled_ || ended_) return;
  RemoveEverything();
}

void TForm1::RemoveEverything() {
  // last is the index of the final path, because the marker is index 0. Ten lines give range 1 to
  // 9. A marker alone gives last 0, and the range is held at 1 to 1 by std::max.
  const int last = static_cast<int>(list_.size()) - 1;
  ProgressBar1->setRange(1, std::max(1, last));
  ProgressBar1->setValue(0);
  show();
  // Paints the window before the blocking work below.
  QCoreApplication::processEvents();
  Wait(200);

  // Checked before anything is deleted, so an unavailable service leaves the installation whole.
  if (!platform::MenuGroupServiceAvailable()) {
    context_.boxes->Tell(this, QString::fromLatin1(kApplicationTitle),
                         QStringLiteral("Can not delete program item,Uninstall not be complete."),
                         MessageBoxes::Icon::None);
    exit_status_ = 1;
    RemoveOwnTemporaryFolder();
    End();
    return;
  }
  platform::DeleteMenuGroup(kMenuGroupName);
  try {
    platform::UserKeyStore().DeleteKey(kUninstallKey);
  } catch (const platform::PlatformError&) {
    // Like a failed registry deletion: the files are removed all the same.
  }

  // Starting at 1 skips the marker.
  for (int i = 1; i <= last; ++i) {
    const std::string& path = list_[static_cast<std::size_t>(i)];
    path_label_->setText(QString::fromStdString(path));
    // Files, links and empty folders go; a failure (missing, in use, no rights, a folder
    // that still holds something) is skipped silently.
    std::error_code error;
    // fs::remove deletes a file, a link or an empty folder, and with an error code it never
    // throws.
    if (!path.empty()) fs::remove(fs::path(path), error);
    ProgressBar1->setValue(i);
    Wait(10);
    // Repaints the label and bar, since the loop blocks the event loop.
    QCoreApplication::processEvents();
  }

  context_.boxes->Tell(this, kTip, QStringLiteral("Gleamcast was successfully removed from your computer."),
                       MessageBoxes::Icon::Question);
  // Unattended runs open no page.
  if (!context_.unattended) platform::ShellOpen(Text(kFarewellPage));
  QCoreApplication::processEvents();
  // Removed last, after the notice and page, because the folder holds this program and its list.
  RemoveOwnTemporaryFolder();
  End();
}

void TForm1::RemoveOwnTemporaryFolder() {
  // Only a folder the launcher made: a private folder of ours right in the temporary
  // folder. A remover started anywhere else leaves its folder alone.
  const fs::path own_folder = context_.own_executable.parent_path();
  // A launcher never removes its own folder, which is the install folder.
  if (RoleOf(context_.own_executable) != Role::Remover) return;
  // rfind with position 0 is a prefix test on the folder name.
  if (own_folder.filename().string().rfind(kTemporaryFolderPrefix, 0) != 0) return;
  std::error_code error;
  // A failed comparison, for example a folder that no longer exists, also leaves the folder alone.
  if (!fs::equivalent(own_folder.parent_path(), platform::TempFolder(), error) || error) return;
  // A running program's file can be unlinked on Linux; the process keeps its image.
  fs::remove_all(own_folder, error);
}

void TForm1::End() {
  // Set before close, so ended() is already true when the window goes.
  ended_ = true;
  close();
}

void TForm1::Wait(int milliseconds) {
  // Blocks the GUI thread; callers pump events around it.
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace gleam::uninstall
