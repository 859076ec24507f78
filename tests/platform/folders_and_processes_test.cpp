/*
 * Checks the platform helpers that find the user's special folders, make private temporary
 * folders, place and delete application menu groups, list running processes and look up registered
 * payload items. Each folder test first makes a testing::ScopedHome, so HOME, the XDG variables
 * and TMPDIR point into a fresh private tree, and every expected path is built from home.home() or
 * home.root(). The process tests read either a fake proc tree under that root or the running
 * system's own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "platform/menu_group.h"
#include "platform/payload.h"
#include "platform/platform_error.h"
#include "platform/process_list.h"
#include "platform/user_folders.h"
#include "tests/platform/scoped_home.h"

namespace gleam::platform {
namespace {

namespace fs = std::filesystem;

// With no user-dirs.dirs present, Documents and Desktop fall back to fixed names under HOME, the
// menu folder sits under XDG_DATA_HOME and the temp folder is TMPDIR.
TEST(SpecialFoldersTest, FollowTheXdgVariablesAndUserDirs) {
  testing::ScopedHome home;
  EXPECT_EQ(DocumentsFolder(), home.home() / "Documents");
  EXPECT_EQ(DesktopFolder(), home.home() / "Desktop");
  EXPECT_EQ(ApplicationsMenuFolder(), home.home() / ".local/share/applications");
  EXPECT_EQ(TempFolder(), home.root() / "tmp");

  // The file mixes a comment line, a $HOME-relative entry, an absolute path with spaces and a key
  // no getter reads; only the two asked-for entries change the results.
  std::ofstream(home.home() / ".config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
         "XDG_DOCUMENTS_DIR=\"/srv/docs of u\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
  EXPECT_EQ(DocumentsFolder(), fs::path("/srv/docs of u"));
  EXPECT_EQ(DesktopFolder(), home.home() / "Schreibtisch");

  // Without XDG_DATA_HOME the menu folder falls back to HOME/.local/share, and a relative TMPDIR
  // is passed over for /tmp.
  home.Unset("XDG_DATA_HOME");
  home.Set("TMPDIR", "relative/ignored");
  EXPECT_EQ(ApplicationsMenuFolder(), home.home() / ".local/share/applications");
  EXPECT_EQ(TempFolder(), fs::path("/tmp"));
}

TEST(SpecialFoldersTest, PrivateTempFolderIsFreshAndOwnerOnly) {
  testing::ScopedHome home;
  const fs::path a = MakePrivateTempFolder("gleam-x-");
  const fs::path b = MakePrivateTempFolder("gleam-x-");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), home.root() / "tmp");
  struct stat info {};
  ASSERT_EQ(::stat(a.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  home.Set("TMPDIR", home.root() / "missing");
  EXPECT_THROW(MakePrivateTempFolder("gleam-x-"), PlatformError);
}

TEST(MenuGroupTest, DeleteRemovesTheGroupFolderOnly) {
  testing::ScopedHome home;
  const fs::path group = MenuGroupFolder("Tarnwell Gleamcast Converter");
  EXPECT_EQ(group, home.home() / ".local/share/applications/Tarnwell Gleamcast Converter");
  fs::create_directories(group);
  std::ofstream(group / "Gleamcast.desktop") << "x";
  std::ofstream(ApplicationsMenuFolder() / "other.desktop") << "x";
  EXPECT_TRUE(DeleteMenuGroup("Tarnwell Gleamcast Converter"));
  EXPECT_FALSE(fs::exists(group));
  EXPECT_TRUE(fs::exists(ApplicationsMenuFolder() / "other.desktop"));
  EXPECT_TRUE(DeleteMenuGroup("Tarnwell Gleamcast Converter"));  // already gone is fine
}

TEST(MenuGroupTest, SymlinkInTheGroupsPlaceIsRemovedWithoutItsTarget) {
  testing::ScopedHome home;
  const fs::path elsewhere = home.root() / "precious";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "keep.txt") << "x";
  fs::create_directories(ApplicationsMenuFolder());
  // The link stands where the group folder would be and points outside the menu tree; deleting the
  // group must drop the link and leave keep.txt in place.
  fs::create_directory_symlink(elsewhere, MenuGroupFolder("G"));
  EXPECT_TRUE(DeleteMenuGroup("G"));
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
}

TEST(MenuGroupTest, NamesThatAreNotOneFolderAreRefused) {
  testing::ScopedHome home;
  // Each name is empty, a dot entry or holds a slash, so none names exactly one folder below the
  // menu folder.
  for (const char* name : {"", ".", "..", "a/b", "../x"}) {
    EXPECT_THROW(MenuGroupFolder(name), PlatformError) << name;
  }
  // With neither HOME nor XDG_DATA_HOME set there is no menu folder to use.
  home.Unset("HOME");
  home.Unset("XDG_DATA_HOME");
  EXPECT_FALSE(MenuGroupServiceAvailable());
}

TEST(ProcessListTest, FindsProgramNamesFromLinkCommandLineOrComm) {
  testing::ScopedHome home;
  const fs::path proc = home.root() / "proc";
  const auto make = [&](const std::string& pid) {
    fs::create_directories(proc / pid);
    return proc / pid;
  };
  fs::create_symlink("/opt/Tarnwell Gleamcast Converter/Gleamcast (deleted)", make("10") / "exe");
  // The explicit length 26 keeps the embedded NULs that a plain C string would stop at; the name
  // comes from the first argument's file name.
  std::ofstream(make("11") / "cmdline", std::ios::binary) << std::string("/usr/bin/MyGleamcastX\0--a\0", 26);
  std::ofstream(make("12") / "comm") << "gleamcast\n";
  make("self");
  make("13");  // ended while listing: nothing readable

  std::map<pid_t, std::string> names;
  for (const ProcessEntry& p : ListProcesses(proc.string())) names[p.pid] = p.exe_file;
  EXPECT_EQ(names, (std::map<pid_t, std::string>{
                       {10, "Gleamcast (deleted)"}, {11, "MyGleamcastX"}, {12, "gleamcast"}}));
  EXPECT_TRUE(AnyProcessNameContains("Gleamcast", proc.string()));
  fs::remove_all(proc / "10");
  fs::remove_all(proc / "11");
  // With pids 10 and 11 gone only the lowercase comm name is left, which does not contain
  // Gleamcast.
  EXPECT_FALSE(AnyProcessNameContains("Gleamcast", proc.string())) << "the check is case-sensitive";
}

TEST(ProcessListTest, SeesTheRunningTestProgram) {
  // With no root given the listing reads the running system, so this test program must appear by
  // its pid and its executable's file name.
  const std::string own = OwnExecutablePath().filename().string();
  EXPECT_TRUE(AnyProcessNameContains(own));
  bool found_self = false;
  for (const ProcessEntry& p : ListProcesses()) found_self |= p.pid == ::getpid() && p.exe_file == own;
  EXPECT_TRUE(found_self);
}

TEST(PayloadTest, ItemsAreFoundByTypeAndName) {
  static const std::byte kBytes[] = {std::byte{1}, std::byte{2}};
  RegisterPayloadItems({{"1A", "A1", kBytes}});
  EXPECT_EQ(OpenPayloadItem("1A", "A1").size(), 2u);
  EXPECT_THROW(OpenPayloadItem("1A", "A2"), PlatformError);
  // Registering an empty list leaves nothing to find, so the earlier A1 item is no longer
  // returned.
  RegisterPayloadItems({});
  EXPECT_THROW(OpenPayloadItem("1A", "A1"), PlatformError);
}

}  // namespace
}  // namespace gleam::platform
