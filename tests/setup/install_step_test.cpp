/*
 * Checks the install step of the setup form. Each test drives a fresh form to the ready page
 * through the fixture's GoToReadyPage and presses Button9Click. It then checks which page is
 * current (Panel6 after success, Panel2 back at the destination after a failure), what the fake
 * message boxes recorded, the bytes and permissions of the written files, the uninstall list and
 * the user key store entry. ExpectedList and ExpectedKey build the exact list and key values a
 * successful install leaves, and ValidatorErrors adds desktop-file-validate's verdict when that
 * tool exists.
 */
#include <sys/stat.h>

#include <QImage>
#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/desktop_entry.h"
#include "platform/user_store.h"
#include "tests/setup/setup_fixture.h"
#include "uninstall/install_record.h"

namespace gleam::setup {
namespace {

namespace fs = std::filesystem;

// Compared whole against what the form shows when it cannot make the destination folder; the "\r"
// breaks are part of the text.
const QString kFolderFailure = QStringLiteral(
    "Create folder failed ! \rPlease check your system privileges,if you don't convinced that,you can setup "
    "to "
    "recommended directory.");
// The text shown when writing a payload file fails; the tests compare it whole, breaks included.
const QString kPayloadFailure = QStringLiteral(
    "An installation error has occurred. This may be caused by\rcorrupted/damaged setup file, or "
    "insufficient "
    "privileges.\rSoftware will auto choosing another installation directory\rto continue.\r\rIf you still "
    "would "
    "like to install to original folder,\rplease ensure you run the installer with administrator\rprivileges "
    "(right "
    "click and select Run as administrator).");

std::string Read(const fs::path& file) {
  return platform::ReadTextFile(file);
}

// Returns "" when desktop-file-validate is not installed, so these checks pass on machines without
// it. Otherwise it returns the tool's merged output plus "(failed)" when the exit status is
// nonzero or the output mentions "error". A clean file with status 0 gives "".
std::string ValidatorErrors(const fs::path& file) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return {};
  FILE* pipe = ::popen(("desktop-file-validate '" + file.string() + "' 2>&1").c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose yields the command's exit status, so a failing validation shows up even if its message
  // lacks the word "error".
  const int status = ::pclose(pipe);
  return status == 0 && output.find("error") == std::string::npos ? std::string() : output + "(failed)";
}

class InstallStepTest : public SetupFixture {
 protected:
  // The list the installer must write into `dir` (ending in "/").
  std::string ExpectedList(const std::string& dir, bool desktop, bool menu = true) const {
    // The list starts with a header line, and every line ends in "\r\n". After it come the four
    // payload files, then the two icons, the desktop icon, the menu entries and the list itself
    // last. For dir "/d/" with desktop and menu false that is the header, four "/d/" files, two
    // icon paths, then "/d/Uninstall.txt".
    std::string list = "Lumenrook Uninstall\r\n";
    for (const char* name : {"Gleamcast HELP.html", "Gleamcast", "Unspool", "Setup.ini"})
      list += dir + name + "\r\n";
    for (const char* size : {"48x48", "128x128"})
      list += home_.home().string() + "/.local/share/icons/hicolor/" + size + "/apps/gleamcast.png\r\n";
    // The desktop line appears only when the icon was actually placed; see the occupied-desktop
    // test near the end.
    if (desktop) list += home_.home().string() + "/Desktop/Tarnwell Gleamcast Converter.desktop\r\n";
    // False for an install whose menu folder could not be made, which lists no menu entries.
    if (menu) {
      for (const char* name : {"Gleamcast.desktop", "Gleamcast HELP.desktop", "Uninstall.desktop",
                               "Tarnwell Gleamcast Converter on the Web.desktop"}) {
        list += Applications() + name + "\r\n";
      }
    }
    return list + dir + "Uninstall.txt\r\n";
  }

  // The uninstall command is quoted because install folders may hold spaces. The three web values
  // all carry the same product page.
  platform::UserKeyStore::Values ExpectedKey(const std::string& dir) const {
    const std::string page(uninstall::kProductPage);
    return {{"DisplayName", "Tarnwell Gleamcast Converter"},
            {"UninstallString", "\"" + dir + "Unspool\""},
            {"DisplayIcon", dir + "Gleamcast"},
            {"InstallLocation", dir},
            {"Publisher", std::string(uninstall::kPublisher)},
            {"URLInfoAbout", page},
            {"HelpLink", page},
            {"URLUpdateInfo", page}};
  }

  // Reads every value under the key, so comparing with ExpectedKey also fails on an extra or a
  // missing value.
  platform::UserKeyStore::Values Key() const {
    return platform::UserKeyStore().GetValues(uninstall::kUninstallKey);
  }
};

TEST_F(InstallStepTest, FullInstallWithAndWithoutTheDesktopIcon) {
  // Runs the whole install twice, once with and once without the desktop icon, and each round gets
  // its own folder.
  for (const bool desktop : {true, false}) {
    SCOPED_TRACE(desktop);
    // The folder names hold a space. GoToReadyPage gets the path without its last "/", and
    // install_dir must add it back.
    const std::string dir = home_.root().string() + (desktop ? "/with icon/" : "/without icon/");
    // A fresh form for each round. Its context answers false here, while the administrator retry
    // test passes true.
    form_ = std::make_unique<TForm1>(SetupContext{&boxes_, [] { return false; }});
    // Removes an icon left by the previous round, so the exists check below reflects only this
    // round.
    fs::remove(home_.home() / "Desktop" / "Tarnwell Gleamcast Converter.desktop");
    GoToReadyPage(dir.substr(0, dir.size() - 1), desktop);
    form_->Button9Click();
    ASSERT_EQ(form_->current_page(), form_->Panel6);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(form_->install_dir(), dir);

    EXPECT_EQ(Read(dir + "Gleamcast HELP.html"), kHelp);
    EXPECT_EQ(Read(dir + "Gleamcast"), kConverter);
    EXPECT_EQ(Read(dir + "Unspool"), kUninstaller);
    EXPECT_EQ(Read(dir + "Setup.ini"), kSetupIni);
    // Both programs must be executable by their owner after the copy.
    for (const char* program : {"Gleamcast", "Unspool"}) {
      EXPECT_TRUE((fs::status(dir + program).permissions() & fs::perms::owner_exec) != fs::perms::none);
    }
    EXPECT_EQ(Read(dir + "Uninstall.txt"), ExpectedList(dir, desktop));
    EXPECT_EQ(Key(), ExpectedKey(dir));
    // The bar ends at 4, matching the four payload files, and the label still shows Setup.ini, the
    // last of them in the list.
    EXPECT_EQ(form_->ProgressBar1->value(), 4);
    EXPECT_EQ(form_->installing_file->text().toStdString(), dir + "Setup.ini");

    const fs::path desktop_file = home_.home() / "Desktop" / "Tarnwell Gleamcast Converter.desktop";
    EXPECT_EQ(fs::exists(desktop_file), desktop);
    if (desktop) {
      EXPECT_EQ(ValidatorErrors(desktop_file), "");
      // The Exec path is quoted because the folder name holds a space.
      EXPECT_NE(Read(desktop_file).find("Exec=\"" + dir + "Gleamcast\"\n"), std::string::npos)
          << Read(desktop_file);
    }
  }
}

TEST_F(InstallStepTest, MenuEntriesStartTheProgramsAndOpenTheDocuments) {
  GoToReadyPage(Documents());
  form_->Button9Click();
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  const std::string dir = Documents() + "/";
  struct Entry {
    const char* file;
    std::string line;
  };
  // Each menu file with a line it must contain. For the help entry only the start of the Exec line
  // is checked.
  const Entry entries[] = {
      {"Gleamcast.desktop", "Exec=\"" + dir + "Gleamcast\"\n"},
      {"Uninstall.desktop", "Exec=\"" + dir + "Unspool\"\n"},
      {"Gleamcast HELP.desktop", "Exec=xdg-open file://"},
      {"Tarnwell Gleamcast Converter on the Web.desktop",
       "Exec=xdg-open " + std::string(uninstall::kMakerWebSite) + "\n"},
  };
  for (const Entry& entry : entries) {
    const fs::path file = Applications() + entry.file;
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string text = Read(file);
    EXPECT_NE(text.find(entry.line), std::string::npos) << text;
    // Every entry is one that menus list, with the installed icon; the uninstaller is a
    // settings tool, the others belong to graphics.
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Icon=gleamcast\n"), std::string::npos) << text;
    // The uninstaller alone is filed under Settings.
    const bool uninstaller = std::string(entry.file) == "Uninstall.desktop";
    EXPECT_NE(text.find(uninstaller ? "Categories=Settings;\n" : "Categories=Graphics;\n"), std::string::npos)
        << text;
    EXPECT_EQ(ValidatorErrors(file), "");
  }
  // The icon those entries name, in the user's icon theme.
  for (const int size : {48, 128}) {
    // A missing or unreadable file gives a null image of size 0x0, so this catches an absent icon
    // as well as a wrong size.
    const QImage icon(QString::fromStdString(home_.home().string() + "/.local/share/icons/hicolor/" +
                                             std::to_string(size) + "x" + std::to_string(size) +
                                             "/apps/gleamcast.png"));
    EXPECT_EQ(icon.size(), QSize(size, size));
  }
}

// A user without a desktop folder yet gets one, as the desktop's user folders would be
// made, and the icon in it is what the uninstall list names.
TEST_F(InstallStepTest, MissingDesktopFolderIsMadeForTheIcon) {
  // No Desktop folder at all, so the installer must create it before writing the icon.
  fs::remove_all(home_.home() / "Desktop");
  GoToReadyPage(Documents(), true);
  form_->Button9Click();
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  EXPECT_TRUE(fs::exists(home_.home() / "Desktop" / "Tarnwell Gleamcast Converter.desktop"));
  // The desktop line in the list shows the icon was written into the newly made folder.
  EXPECT_EQ(Read(Documents() + "/Uninstall.txt"), ExpectedList(Documents() + "/", true));
}

TEST_F(InstallStepTest, TrailingSlashMakesNoDifference) {
  // With the slash already given, install_dir and the list must still hold exactly one "/" before
  // the file names.
  GoToReadyPage(Documents() + "/");
  form_->Button9Click();
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  EXPECT_EQ(form_->install_dir(), Documents() + "/");
  EXPECT_EQ(Read(Documents() + "/Uninstall.txt"), ExpectedList(Documents() + "/", true));
  EXPECT_EQ(Key(), ExpectedKey(Documents() + "/"));
}

TEST_F(InstallStepTest, InstallingTwiceOverwritesEverythingIncludingSettings) {
  GoToReadyPage(Documents());
  form_->Button9Click();
  // Changes the settings, the key and the list after the first install. The second run must
  // replace all three rather than keep or append to them.
  std::ofstream(Documents() + "/Setup.ini") << "[Setup]\nOutputFormat=3\n";
  platform::UserKeyStore().SetString(uninstall::kUninstallKey, "DisplayName", "changed");
  std::ofstream(Documents() + "/Uninstall.txt") << "junk";

  form_ = std::make_unique<TForm1>(SetupContext{&boxes_, [] { return false; }});
  GoToReadyPage(Documents(), false);
  form_->Button9Click();
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  EXPECT_EQ(Read(Documents() + "/Setup.ini"), kSetupIni);
  // Desktop is false in the second run, so the list must also lose its desktop line, which proves
  // the file was rewritten rather than appended to.
  EXPECT_EQ(Read(Documents() + "/Uninstall.txt"), ExpectedList(Documents() + "/", false));
  EXPECT_EQ(Key(), ExpectedKey(Documents() + "/"));
}

// The converter's program file at every kind of place a destination folder can already hold
// under its name: a file of an older install is replaced whole and made executable, a link
// has the file it names replaced and stays a link, a stray temporary file of someone else is
// left alone, and a directory in the way is a payload failure that writes no list or key.
TEST_F(InstallStepTest, ProgramFileAtEveryKindOfTarget) {
  const fs::path dir = home_.root() / "dest";
  const fs::path program = dir / "Gleamcast";
  const fs::path elsewhere = home_.root() / "elsewhere";
  const struct {
    const char* name;
    std::function<void()> prepare;
    bool installs;
    // Empty for the directory case, which installs nothing.
    fs::path written;  // where the converter's bytes must end up
  } cases[] = {
      {"file of an older install",
       [&] {
         // Longer than the new program, so a copy that did not truncate would leave old bytes
         // behind and the content check would fail.
         std::ofstream(program) << "old program, longer than the new one and then some";
         // Drops the execute bit, so the test sees the installer set it again.
         fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
       },
       true, program},
      {"symbolic link to a file elsewhere",
       [&] {
         std::ofstream(elsewhere / "program") << "old";
         // Through the link, the converter's bytes must land in the file it names, and the link
         // itself must stay.
         fs::create_symlink(elsewhere / "program", program);
       },
       true, elsewhere / "program"},
      {"dangling symbolic link", [&] { fs::create_symlink(elsewhere / "missing", program); }, true,
       elsewhere / "missing"},
      {"someone else's temporary file beside it",
       [&] { std::ofstream(dir / "Gleamcast.partial") << "not ours"; }, true, program},
      {"directory", [&] { fs::create_directory(program); }, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty folders, no key and no recorded boxes, so nothing from the
    // previous case can make it pass.
    fs::remove_all(dir);
    fs::remove_all(elsewhere);
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    platform::UserKeyStore().DeleteKey(uninstall::kUninstallKey);
    boxes_.shown.clear();
    c.prepare();

    form_ = std::make_unique<TForm1>(SetupContext{&boxes_, [] { return false; }});
    GoToReadyPage(dir.string(), false);
    form_->Button9Click();
    // A failure returns to the destination page with the single payload message; the directory
    // stays and no list or key is written.
    if (!c.installs) {
      EXPECT_EQ(form_->current_page(), form_->Panel2);
      ASSERT_EQ(boxes_.shown.size(), 1u);
      EXPECT_EQ(boxes_.shown[0].text, kPayloadFailure);
      EXPECT_TRUE(fs::is_directory(program));
      EXPECT_FALSE(fs::exists(dir / "Uninstall.txt"));
      EXPECT_FALSE(platform::UserKeyStore().KeyExists(uninstall::kUninstallKey));
      continue;
    }
    ASSERT_EQ(form_->current_page(), form_->Panel6);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Read(c.written), kConverter);
    EXPECT_NE(fs::status(c.written).permissions() & fs::perms::owner_exec, fs::perms::none);
    if (c.written != program) {
      EXPECT_TRUE(fs::is_symlink(program));
    }
    // A stray ".partial" file of someone else keeps its content.
    if (fs::exists(dir / "Gleamcast.partial")) {
      EXPECT_EQ(Read(dir / "Gleamcast.partial"), "not ours");
    }
    // Apart from that stray file, no ".partial" name may be left in the folder after the install.
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "Gleamcast.partial" || !name.ends_with(".partial")) << "left behind: " << name;
    }
  }
}

TEST_F(InstallStepTest, RelativeFolderIsInstalledAsAnAbsoluteOne) {
  const fs::path old = fs::current_path();
  // The relative name resolves against this working folder. It is restored before any assertion,
  // so a failing check cannot leave later tests in the changed folder.
  fs::current_path(home_.root());
  GoToReadyPage("relative dir");
  form_->Button9Click();
  fs::current_path(old);
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  EXPECT_EQ(form_->install_dir(), home_.root().string() + "/relative dir/");
}

TEST_F(InstallStepTest, FolderFailureSendsTheUserBackToTheDestination) {
  // A regular file where a folder is needed, so "a file/sub" can never be created.
  std::ofstream(home_.root() / "a file") << "x";
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin);
    admin_ = admin;
    boxes_.shown.clear();
    const std::string blocked = home_.root().string() + "/a file/sub";
    GoToReadyPage(blocked);
    form_->Button9Click();
    EXPECT_EQ(form_->current_page(), form_->Panel2);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Setup-Tarnwell Gleamcast");
    EXPECT_EQ(boxes_.shown[0].text, kFolderFailure);
    // After the failure, a user's destination field is reset to the documents folder, while an
    // administrator keeps the blocked path.
    EXPECT_EQ(form_->Edit1->text().toStdString(), admin ? blocked : Documents());
    EXPECT_FALSE(platform::UserKeyStore().KeyExists(uninstall::kUninstallKey));
    form_->Button6Click();
    form_->Button17Click();
  }
  boxes_.shown.clear();
  // An empty destination fails the same way with the folder message.
  GoToReadyPage("");
  form_->Button9Click();
  EXPECT_EQ(form_->current_page(), form_->Panel2);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, kFolderFailure);
}

TEST_F(InstallStepTest, PayloadFailureForAUserShowsTheMessageAndWritesNoListOrKey) {
  // Only the help file is registered, so it is written first and the install fails on the next
  // file.
  platform::RegisterPayloadItems({{"1A", "A1", Bytes(kHelp)}});  // the converter is missing
  const std::string dir = home_.root().string() + "/dest";
  GoToReadyPage(dir);
  form_->Button9Click();
  EXPECT_EQ(form_->current_page(), form_->Panel2);
  // The failure hides both panels and shows the destination page again.
  EXPECT_TRUE(form_->Panel4->isHidden());
  EXPECT_TRUE(form_->Panel5->isHidden());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, kPayloadFailure);
  // A user gets no retry; only the destination field is reset to the documents folder.
  EXPECT_EQ(form_->Edit1->text().toStdString(), Documents());
  EXPECT_TRUE(fs::exists(dir + "/Gleamcast HELP.html")) << "files already written stay";
  EXPECT_FALSE(fs::exists(dir + "/Uninstall.txt"));
  EXPECT_FALSE(platform::UserKeyStore().KeyExists(uninstall::kUninstallKey));
}

TEST_F(InstallStepTest, PayloadFailureForAnAdministratorRetriesOnceInTheDocumentsFolder) {
  admin_ = true;
  // A folder where the converter should go makes writing it fail.
  const std::string dir = home_.root().string() + "/dest";
  // A folder where the converter should go makes writing it fail.
  fs::create_directories(dir + "/Gleamcast/inside");
  GoToReadyPage(dir);
  form_->Button9Click();
  // For an administrator the failure leads to a silent retry in the documents folder. That retry
  // succeeds without a message and updates both the destination field and the ready page.
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(form_->install_dir(), Documents() + "/");
  EXPECT_EQ(form_->Edit1->text().toStdString(), Documents());
  EXPECT_EQ(form_->ready_destination->text().toStdString(), Documents());
  EXPECT_EQ(Read(Documents() + "/Uninstall.txt"), ExpectedList(Documents() + "/", true));

  // When the documents folder fails as well, the second failure does not retry again.
  boxes_.shown.clear();
  // With no payload items registered, the documents folder fails too, and only one message may
  // appear.
  platform::RegisterPayloadItems({});
  form_ = std::make_unique<TForm1>(SetupContext{&boxes_, [] { return true; }});
  GoToReadyPage(dir);
  form_->Button9Click();
  EXPECT_EQ(form_->current_page(), form_->Panel2);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, kPayloadFailure);
}

TEST_F(InstallStepTest, MenuFolderFailureIsReportedAndTheInstallGoesOnWithoutItsLines) {
  fs::create_directories(home_.home() / ".local" / "share");
  // A regular file where the applications folder should be, so no menu folder can be made.
  std::ofstream(home_.home() / ".local" / "share" / "applications") << "not a folder";
  GoToReadyPage(Documents());
  form_->Button9Click();
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "Error! Can not create Start Menu Folder!");
  // The install goes on: the list keeps every line but the four menu entries, and the key is
  // written in full.
  EXPECT_EQ(Read(Documents() + "/Uninstall.txt"), ExpectedList(Documents() + "/", true, false));
  EXPECT_EQ(Key(), ExpectedKey(Documents() + "/"));
}

// An icon that is not on the desktop is not named in the list for the uninstaller.
TEST_F(InstallStepTest, DesktopShortcutThatCannotBePlacedBeepsAndIsNotListed) {
  // A non-empty folder occupies the icon's path, so the icon cannot be written.
  fs::create_directories(home_.home() / "Desktop" / "Tarnwell Gleamcast Converter.desktop" / "occupied");
  GoToReadyPage(Documents());
  form_->Button9Click();
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  // That failure only beeps, shows no box, and drops the desktop line from the list.
  EXPECT_EQ(boxes_.beeps, 1);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(Read(Documents() + "/Uninstall.txt"), ExpectedList(Documents() + "/", false));
}

}  // namespace
}  // namespace gleam::setup
