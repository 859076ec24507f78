// The install step of the wizard: payload files, shortcuts, uninstall list, registration.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QThread>
#include <array>
#include <system_error>

#include "platform/menu_group.h"
#include "platform/payload.h"
#include "platform/platform_error.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"
#include "platform/user_store.h"
#include "setup/artwork.h"
#include "setup/install_folders.h"
#include "setup/setup_error.h"
#include "setup/setup_wizard.h"
#include "setup/shell_links.h"
#include "uninstall/install_record.h"

namespace gleam::setup {

namespace fs = std::filesystem;

namespace {

struct PayloadFile {
  const char* type;
  const char* name;
  const char* file_name;
  bool program;
};

// The embedded items, in the order they are written and listed.
constexpr std::array<PayloadFile, 4> kPayload = {{
    {"1A", "A1", "Gleamcast HELP.html", false},
    {"2A", "A2", "Gleamcast", true},
    {"3A", "A3", "Unspool", true},
    {"4A", "A4", "Setup.ini", false},
}};

void WritePayloadFile(const PayloadFile& item, const fs::path& file) {
  const auto bytes = platform::OpenPayloadItem(item.type, item.name);
  // Written beside the old file and renamed over it, so that a converter that still runs
  // from an earlier installation does not stop the overwrite.
  platform::WriteFileAtomically(file,
                                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (item.program) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::error_code error;
    fs::permissions(file, static_cast<fs::perms>(0755 & ~mask), error);
    if (error) throw platform::PlatformError("Cannot make " + file.string() + " executable");
  }
}

void Wait(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

std::string Str(std::string_view text) {
  return std::string(text);
}

}  // namespace

void TForm1::SetDestination(const std::string& folder) {
  Edit1->setText(QString::fromStdString(folder));
}

void TForm1::RunInstallStep(const std::string& folder) {
  // 1. The folder, with every missing parent. A relative path would leave the uninstall
  // list naming files relative to wherever the uninstaller happens to run, so it is
  // made absolute first.
  std::error_code error;
  fs::path destination(folder);
  if (!destination.empty()) destination = fs::absolute(destination, error);
  if (destination.empty() || error || (fs::create_directories(destination, error), error) ||
      !fs::is_directory(destination, error)) {
    FolderFailure();
    return;
  }

  // 2. The installing page.
  ShowPage(Panel5);
  ProgressBar1->setRange(1, static_cast<int>(kPayload.size()));
  ProgressBar1->setValue(1);
  install_dir_ = WithTrailingSlash(destination.string());

  // 3.-4. The payload files.
  std::vector<std::string> list = {Str(uninstall::kUninstallMarker)};
  for (std::size_t i = 0; i < kPayload.size(); ++i) {
    QCoreApplication::processEvents();
    const std::string path = install_dir_ + kPayload[i].file_name;
    try {
      WritePayloadFile(kPayload[i], path);
    } catch (const platform::PlatformError&) {
      if (PayloadFailure()) RunInstallStep(DocumentsInstallFolder());
      return;
    }
    installing_file->setText(QString::fromStdString(path));
    list.push_back(path);
    ProgressBar1->setValue(static_cast<int>(i + 1));
    Wait(18);
  }

  // The program's icon in the user's icon theme, where the shortcuts' Icon= finds it.
  InstallIcons(list);

  // 5. The desktop shortcut.
  // A desktop folder that does not exist yet is made, as the desktop makes its user
  // folders; an icon that still could not be placed is not listed for removal.
  if (CheckBox1->isChecked()) {
    const fs::path desktop = platform::DesktopFolder();
    std::error_code desktop_error;
    fs::create_directories(desktop, desktop_error);
    const DesktopShortcut shortcut =
        CreateDesktopShortcut(desktop, Str(uninstall::kProductName), install_dir_ + "Gleamcast");
    if (shortcut.placed) {
      list.push_back(shortcut.link_file.string());
    } else {
      context_.boxes->Beep();
    }
  }

  // 6. The menu group; its failures do not stop the installation.
  StartMenuStep(list);

  // 7. The uninstall list names itself last, so the uninstaller deletes it last.
  const std::string list_file = install_dir_ + Str(uninstall::kUninstallListName);
  list.push_back(list_file);
  try {
    platform::WriteFileAtomically(list_file, uninstall::FormatUninstallList(list));
  } catch (const platform::PlatformError&) {
    // Without its list the installation could not be removed again: treated like a file
    // of the payload that could not be written.
    if (PayloadFailure()) RunInstallStep(DocumentsInstallFolder());
    return;
  }

  // 8. The registration; a store that cannot be written leaves the program unregistered.
  WriteRegistration();

  // 9. Done.
  ShowPage(Panel6);
}

void TForm1::InstallIcons(std::vector<std::string>& list) {
  for (const int size : {48, 128}) {
    const fs::path folder =
        platform::IconThemeFolder() / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    const fs::path file = folder / (std::string(kIconName) + ".png");
    std::error_code error;
    fs::create_directories(folder, error);
    // An icon that cannot be written leaves the shortcuts with the theme's default icon.
    if (error || !ProgramIcon(size).save(QString::fromStdString(file.string()), "PNG")) continue;
    list.push_back(file.string());
  }
}

void TForm1::FolderFailure() {
  context_.boxes->Tell(
      this, QString::fromLatin1(kApplicationTitle),
      QStringLiteral("Create folder failed ! \rPlease check your system privileges,if you don't "
                     "convinced that,you can setup to recommended directory."),
      platform::MessageBoxes::Icon::None);
  ShowPage(Panel2);
  if (!context_.is_admin()) SetDestination(DocumentsInstallFolder());
}

// Returns true when the step is to be run again in the documents folder.
bool TForm1::PayloadFailure() {
  const QString documents = QString::fromStdString(DocumentsInstallFolder());
  if (context_.is_admin() && !payload_retry_used_) {
    // One automatic retry only: a failure there as well must not retry without end.
    payload_retry_used_ = true;
    Edit1->setText(documents);
    ready_destination->setText(documents);
    installing_file->setText(documents);
    return true;
  }
  context_.boxes->Tell(this, QString::fromLatin1(kApplicationTitle),
                       QStringLiteral("An installation error has occurred. This may be caused by\r"
                                      "corrupted/damaged setup file, or insufficient privileges.\r"
                                      "Software will auto choosing another installation directory\r"
                                      "to continue.\r"
                                      "\r"
                                      "If you still would like to install to original folder,\r"
                                      "please ensure you run the installer with administrator\r"
                                      "privileges (right click and select Run as administrator)."),
                       platform::MessageBoxes::Icon::None);
  Panel5->hide();
  Panel4->hide();
  ShowPage(Panel2);
  Edit1->setText(documents);
  return false;
}

void TForm1::StartMenuStep(std::vector<std::string>& list) {
  fs::path group;
  std::error_code error;
  try {
    group = platform::MenuGroupFolder(uninstall::kMenuGroupName);
    fs::create_directories(group, error);
  } catch (const platform::PlatformError&) {
    error = std::make_error_code(std::errc::invalid_argument);
  }
  if (error || !fs::is_directory(group, error)) {
    context_.boxes->Tell(this, QString::fromLatin1(kApplicationTitle),
                         QStringLiteral("Error! Can not create Start Menu Folder!"),
                         platform::MessageBoxes::Icon::None);
    return;
  }
  const std::string folder = group.string() + "/";
  try {
    CreateShellLink(Str(uninstall::kMakerWebSite), "",
                    folder + "Tarnwell Gleamcast Converter on the Web.desktop", "");
    CreateShellLink(install_dir_ + "Unspool", "", folder + "Uninstall.desktop", "");
    CreateShellLink(install_dir_ + "Gleamcast HELP.html", "", folder + "Gleamcast HELP.desktop", "");
    CreateShellLink(install_dir_ + "Gleamcast", "", folder + "Gleamcast.desktop", "");
  } catch (const SetupError&) {
    return;
  }
  for (const char* name : {"Gleamcast.desktop", "Gleamcast HELP.desktop", "Uninstall.desktop",
                           "Tarnwell Gleamcast Converter on the Web.desktop"}) {
    list.push_back(folder + name);
  }
}

void TForm1::WriteRegistration() {
  const std::string product_page = Str(uninstall::kProductPage);
  const std::pair<const char*, std::string> values[] = {
      {"DisplayName", Str(uninstall::kProductName)},
      {"UninstallString", "\"" + install_dir_ + "Unspool\""},
      {"DisplayIcon", install_dir_ + "Gleamcast"},
      {"InstallLocation", install_dir_},
      {"Publisher", Str(uninstall::kPublisher)},
      {"URLInfoAbout", product_page},
      {"HelpLink", product_page},
      {"URLUpdateInfo", product_page},
  };
  try {
    platform::UserKeyStore store;
    store.CreateKey(uninstall::kUninstallKey);
    for (const auto& [name, value] : values) store.SetString(uninstall::kUninstallKey, name, value);
  } catch (const platform::PlatformError&) {
  }
}

}  // namespace gleam::setup
