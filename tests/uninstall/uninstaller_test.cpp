/*
 * Tests the uninstaller's two roles against a fake home folder. The fixture builds what an
 * installation leaves behind: four files in the install folder, a desktop entry, a menu group with
 * four entries and the uninstall key. RunRemoval drives a remover as the program does: it writes a
 * list beside a copy named as the temporary program, calls FormCreate, shows the window and calls
 * the first tick by hand. LauncherTest replaces the process check and the program start, so a
 * launcher run only records what it would have started. Every message box is recorded by
 * FakeMessageBoxes, and every page opened goes into opened_.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/menu_group.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"
#include "platform/user_store.h"
#include "tests/platform/scoped_home.h"
#include "tests/setup/fake_message_boxes.h"
#include "tests/setup/qt_application.h"
#include "uninstall/install_record.h"
#include "uninstall/uninstaller_window.h"

namespace gleam::uninstall {
namespace {

namespace fs = std::filesystem;

// Compared to the recorded box text, so it must match the window's wording exactly.
const QString kQuestion = QStringLiteral(
    "Are you sure you want to completely remove Gleamcast Converter and all of it's components?");
const QString kSuccess = QStringLiteral("Gleamcast was successfully removed from your computer.");

// An installation as the installer leaves it: files, menu group, desktop entry, key, list.
class UninstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records each target instead of opening it, so no browser starts during a test.
    platform::SetShellOpenHandler([this](const QString& target) {
      opened_.push_back(target.toStdString());
      return true;
    });
    fs::create_directories(dir_);
    // Each file holds its own name, so the launcher test can tell that the copied program is the
    // "Unspool" file.
    for (const char* name : {"Gleamcast HELP.html", "Gleamcast", "Unspool", "Setup.ini"}) {
      std::ofstream(dir_ / name) << name;
      listed_.push_back(dir_ / name);
    }
    // The desktop entry lands at index 4 of listed_, which a later test relies on.
    listed_.push_back(home_.home() / "Desktop" / "Tarnwell Gleamcast Converter.desktop");
    std::ofstream(listed_.back()) << "[Desktop Entry]";
    // Resolved through the fake home, so the group is made inside it.
    const fs::path group = platform::MenuGroupFolder(kMenuGroupName);
    fs::create_directories(group);
    for (const char* name : {"Gleamcast.desktop", "Gleamcast HELP.desktop", "Uninstall.desktop",
                             "Tarnwell Gleamcast Converter on the Web.desktop"}) {
      std::ofstream(group / name) << name;
      listed_.push_back(group / name);
    }
    // The list file is listed last, so a removal deletes it too; WriteList creates it only where a
    // test asks.
    listed_.push_back(dir_ / "Uninstall.txt");
    // Gives the key a value, so KeyExists is true before a removal.
    platform::UserKeyStore().SetString(kUninstallKey, "DisplayName", "Tarnwell Gleamcast Converter");
  }
  // An empty handler puts the default shell open back for later suites.
  void TearDown() override { platform::SetShellOpenHandler({}); }

  void WriteList(const std::vector<std::string>& lines, const fs::path& folder) {
    // Binary mode keeps the CR LF endings of FormatUninstallList unchanged on disk.
    std::ofstream(folder / "Uninstall.txt", std::ios::binary) << FormatUninstallList(lines);
  }
  // The marker, then every path in listed_ order: install files, desktop entry, menu entries, then
  // the list itself.
  std::vector<std::string> FullList() const {
    std::vector<std::string> lines = {std::string(kUninstallMarker)};
    for (const fs::path& path : listed_) lines.push_back(path.string());
    return lines;
  }

  // A remover started as the temporary copy in `folder`.
  std::unique_ptr<TForm1> Remover(const fs::path& folder, bool unattended = false) {
    UninstallContext context;
    context.unattended = unattended;
    // This file name makes RoleOf pick the remover role.
    context.own_executable = folder / "TarnwellUtemp";
    context.boxes = &boxes_;
    // No converter is ever running, and no program is ever started.
    context.converter_running = [] { return false; };
    context.start_program = [](const fs::path&, const fs::path&) { return false; };
    auto form = std::make_unique<TForm1>(context);
    // In the remover role FormCreate only reads the list; no question is asked.
    form->FormCreate();
    return form;
  }

  // Runs the remover on `lines` the way it runs for real: list beside it, window, first tick.
  std::unique_ptr<TForm1> RunRemoval(const std::vector<std::string>& lines,
                                     const std::string& prefix = "remover-", bool unattended = false) {
    // The default "remover-" prefix is not kTemporaryFolderPrefix, so RemoveOwnTemporaryFolder
    // leaves this folder in place.
    const fs::path temp = platform::MakePrivateTempFolder(prefix);
    WriteList(lines, temp);
    auto form = Remover(temp, unattended);
    // A readable list with the marker leaves the remover waiting for its tick.
    EXPECT_FALSE(form->ended());
    form->show();
    // showEvent starts the timer, at 1000 ms.
    EXPECT_TRUE(form->timer()->isActive());
    EXPECT_EQ(form->timer()->interval(), 1000);
    // Called directly instead of waiting a second; Timer1Timer stops the timer first, so it is no
    // longer active afterwards.
    form->Timer1Timer();
    EXPECT_FALSE(form->timer()->isActive());
    return form;
  }

  testing::ScopedHome home_;
  testing::FakeMessageBoxes boxes_;
  std::vector<std::string> opened_;
  fs::path dir_ = home_.home() / "Documents" / "Tarnwell Gleamcast Converter";
  std::vector<fs::path> listed_;
};

// Only the file name counts: both installed names launch, and only the temporary copy's name
// removes.
TEST_F(UninstallerTest, RoleFollowsTheProgramFileName) {
  EXPECT_EQ(RoleOf("/opt/x/Unspool"), Role::Launcher);
  EXPECT_EQ(RoleOf("/opt/x/Uninstall"), Role::Launcher);
  EXPECT_EQ(RoleOf("/tmp/gleamcast-uninstall-x/TarnwellUtemp"), Role::Remover);
}

TEST_F(UninstallerTest, RemovesEverythingListedAndLeavesTheEmptyFolder) {
  // The list also sits in the install folder, where its own entry deletes it, leaving the unlisted
  // folder empty.
  WriteList(FullList(), dir_);
  auto form = RunRemoval(FullList());
  for (const fs::path& path : listed_) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_TRUE(fs::is_empty(dir_));
  EXPECT_FALSE(fs::exists(platform::MenuGroupFolder(kMenuGroupName)));
  EXPECT_FALSE(platform::UserKeyStore().KeyExists(kUninstallKey));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, "Tip");
  EXPECT_EQ(boxes_.shown[0].text, kSuccess);
  // The success notice carries the Question icon, as the window passes it.
  EXPECT_EQ(boxes_.shown[0].icon, platform::MessageBoxes::Icon::Question);
  // Not unattended, so the farewell page is opened exactly once.
  EXPECT_EQ(opened_, std::vector<std::string>{std::string(kFarewellPage)});
  EXPECT_TRUE(form->ended());
  // End() closes the window after setting ended_.
  EXPECT_FALSE(form->isVisible());
}

// The launcher's private folder holds the remover and its list: the remover removes it
// last, and the key store it emptied goes too. Unattended, nothing is opened for a reader.
TEST_F(UninstallerTest, RemoverLeavesNoTemporaryFolderNoEmptyStoreAndUnattendedNoPage) {
  WriteList(FullList(), dir_);
  // With the launcher's prefix, the private folder under the test's tmp qualifies for removal.
  auto form = RunRemoval(FullList(), kTemporaryFolderPrefix, true);
  EXPECT_TRUE(fs::is_empty(home_.root() / "tmp"));
  EXPECT_FALSE(fs::exists(platform::UserKeyStore::DefaultFile()));
  EXPECT_TRUE(opened_.empty());
  // Nothing failed, so the status stays 0.
  EXPECT_EQ(form->exit_status(), 0);
  EXPECT_TRUE(fs::is_empty(dir_));

  // A folder of another name is not the launcher's, and stays.
  const fs::path other = platform::MakePrivateTempFolder("remover-");
  WriteList({std::string(kUninstallMarker)}, other);
  // A tick with only the marker runs the removal again; RemoveOwnTemporaryFolder then stops at the
  // prefix check.
  Remover(other)->Timer1Timer();
  EXPECT_TRUE(fs::exists(other / "Uninstall.txt"));
}

TEST_F(UninstallerTest, PathsListedTwiceOrAlreadyGoneAreSkippedSilently) {
  std::vector<std::string> lines = FullList();
  // lines[1] is the first listed path; it now appears three times.
  lines.insert(lines.begin() + 2, lines[1]);
  lines.push_back(lines[1]);
  lines.push_back((dir_ / "never existed").string());
  // listed_[2] is already gone before the run.
  fs::remove(listed_[2]);
  // fs::remove with an error code reports a missing path without throwing, so repeats and missing
  // paths produce no box.
  RunRemoval(lines);
  for (const fs::path& path : listed_) EXPECT_FALSE(fs::exists(path)) << path;
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, kSuccess);
}

TEST_F(UninstallerTest, ListWithOnlyTheMarkerRemovesGroupAndKeyButNoFile) {
  // With only the marker, last is 0, so the delete loop never runs.
  RunRemoval({std::string(kUninstallMarker)});
  EXPECT_FALSE(fs::exists(platform::MenuGroupFolder(kMenuGroupName)));
  EXPECT_FALSE(platform::UserKeyStore().KeyExists(kUninstallKey));
  EXPECT_TRUE(fs::exists(dir_ / "Gleamcast"));
  EXPECT_TRUE(fs::exists(listed_[4]));  // the desktop entry
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, kSuccess);
}

TEST_F(UninstallerTest, WrongMarkerOrMissingListChangesNothing) {
  const fs::path wrong = platform::MakePrivateTempFolder("remover-");
  // The first line differs from the marker, so ParseUninstallList gives nullopt.
  WriteList({"Lumenrook uninstall", (dir_ / "Gleamcast").string()}, wrong);
  const fs::path missing = platform::MakePrivateTempFolder("remover-");
  for (const fs::path& folder : {wrong, missing}) {
    boxes_.shown.clear();
    auto form = Remover(folder);
    // Both cases end inside FormCreate with one error box and no window.
    EXPECT_TRUE(form->ended());
    EXPECT_TRUE(form->cancelled());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "GLEAMCAST Uninstall");
    EXPECT_EQ(boxes_.shown[0].text, "Uninstall error!");
  }
  EXPECT_TRUE(fs::exists(dir_ / "Gleamcast"));
  EXPECT_TRUE(fs::exists(platform::MenuGroupFolder(kMenuGroupName)));
  EXPECT_TRUE(platform::UserKeyStore().KeyExists(kUninstallKey));
}

TEST_F(UninstallerTest, UnreachableMenuServiceStopsBeforeRemovingAnything) {
  WriteList(FullList(), dir_);
  const fs::path temp = platform::MakePrivateTempFolder("remover-");
  WriteList(FullList(), temp);
  auto form = Remover(temp);
  // Cleared after FormCreate, so the list was read but the menu group check fails on the tick.
  home_.Unset("HOME");
  home_.Unset("XDG_DATA_HOME");
  form->Timer1Timer();
  // HOME is put back before the checks below.
  home_.Set("HOME", home_.home());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, "GLEAMCAST Uninstall");
  EXPECT_EQ(boxes_.shown[0].text, "Can not delete program item,Uninstall not be complete.");
  // The check comes before any deletion, so every listed path is still there.
  for (const fs::path& path : listed_) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(form->ended());
}

class LauncherTest : public UninstallerTest {
 protected:
  std::unique_ptr<TForm1> Launcher(bool running) {
    UninstallContext context;
    // The installed uninstaller file in the install folder, which RoleOf treats as a launcher.
    context.own_executable = dir_ / "Unspool";
    context.boxes = &boxes_;
    context.converter_running = [running] { return running; };
    // Records the program and its folder instead of starting anything.
    context.start_program = [this](const fs::path& program, const fs::path& folder) {
      started_.emplace_back(program, folder);
      return true;
    };
    auto form = std::make_unique<TForm1>(context);
    form->FormCreate();
    return form;
  }
  std::vector<std::pair<fs::path, fs::path>> started_;
};

TEST_F(LauncherTest, AnsweredNoEndsWithoutChanges) {
  WriteList(FullList(), dir_);
  // The first yes/no question is answered no.
  boxes_.answers = {false};
  auto form = Launcher(false);
  EXPECT_TRUE(form->ended());
  EXPECT_TRUE(form->cancelled());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, "Tip");
  EXPECT_EQ(boxes_.shown[0].text, kQuestion);
  EXPECT_EQ(boxes_.shown[0].icon, platform::MessageBoxes::Icon::Question);
  EXPECT_TRUE(started_.empty());
  // The launcher returns before MakePrivateTempFolder, so no folder was made.
  EXPECT_TRUE(fs::is_empty(home_.root() / "tmp"));
}

TEST_F(LauncherTest, RunningConverterIsReportedOnTheFirstTick) {
  WriteList(FullList(), dir_);
  auto form = Launcher(true);
  // A running converter leaves the launcher unended, so the window opens.
  EXPECT_FALSE(form->ended());
  EXPECT_TRUE(form->converter_running());
  form->show();
  form->Timer1Timer();
  // shown[0] is the question; the report comes second, on the tick.
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].caption, "Tip");
  EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("Gleamcast Converter Runing\uFF0CCan't Uninstall!"));
  EXPECT_EQ(boxes_.shown[1].icon, platform::MessageBoxes::Icon::Error);
  EXPECT_TRUE(form->ended());
  EXPECT_TRUE(started_.empty());
  for (const fs::path& path : listed_) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(LauncherTest, CopiesItselfAndTheListIntoAPrivateFolderAndStartsTheCopy) {
  WriteList(FullList(), dir_);
  auto form = Launcher(false);
  EXPECT_TRUE(form->ended());
  const fs::path temp = form->temporary_folder();
  EXPECT_EQ(temp.parent_path(), home_.root() / "tmp");
  struct stat info {};
  ASSERT_EQ(::stat(temp.c_str(), &info), 0);
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The copy holds "Unspool" because the fixture wrote each file's name into it.
  EXPECT_EQ(platform::ReadTextFile(temp / "TarnwellUtemp"), "Unspool");
  EXPECT_EQ(platform::ReadTextFile(temp / "Uninstall.txt"), FormatUninstallList(FullList()));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].first, temp / "TarnwellUtemp");
  EXPECT_EQ(started_[0].second, temp);
  EXPECT_TRUE(fs::exists(dir_ / "Gleamcast")) << "the launcher removes nothing itself";
}

TEST_F(LauncherTest, EachRunGetsAFreshFolder) {
  WriteList(FullList(), dir_);
  const fs::path first = Launcher(false)->temporary_folder();
  const fs::path second = Launcher(false)->temporary_folder();
  // MakePrivateTempFolder makes a new name for each launcher run.
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace gleam::uninstall
