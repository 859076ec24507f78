/*
 * Checks CreateShellLink and CreateDesktopShortcut against files written under a ScopedHome: which
 * link names are refused, which key lines the written entry holds, and how a shortcut behaves when
 * an older one exists or its folder is missing.
 */
#include "setup/shell_links.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/text_file.h"
#include "setup/setup_error.h"
#include "tests/platform/scoped_home.h"

namespace gleam::setup {
namespace {

TEST(ShellLinksTest, OnlyDesktopEntryFilesAreAccepted) {
  testing::ScopedHome home;
  // None of these names ends in a .desktop suffix, so each call must throw SetupError; ADD_FAILURE
  // runs only if a call returns.
  for (const char* name : {"Gleamcast.lnk", "Gleamcast", "Gleamcast.desktop.txt"}) {
    try {
      CreateShellLink("/bin/true", "", home.root() / name, "");
      ADD_FAILURE() << name;
    } catch (const SetupError& error) {
      EXPECT_STREQ(error.what(), "EXT name only is 'DESKTOP'!");
    }
  }
  // Upper.DESKTOP is accepted, so the suffix check ignores case; Name comes from the file stem and
  // Path from the program's folder.
  CreateShellLink("/bin/true", "--x", home.root() / "Upper.DESKTOP", "a note");
  const std::string text = platform::ReadTextFile(home.root() / "Upper.DESKTOP");
  EXPECT_NE(text.find("Name=Upper\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=/bin/true --x\n"), std::string::npos);
  EXPECT_NE(text.find("Path=/bin\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=a note\n"), std::string::npos);
}

TEST(ShellLinksTest, DesktopShortcutReplacesAnOlderOne) {
  testing::ScopedHome home;
  const auto desktop = home.home() / "Desktop";
  // An existing file with the same name must be replaced, not kept.
  std::ofstream(desktop / "Tarnwell Gleamcast Converter.desktop") << "old";
  const DesktopShortcut shortcut =
      CreateDesktopShortcut(desktop, "Tarnwell Gleamcast Converter", "/opt/x/Gleamcast");
  EXPECT_TRUE(shortcut.placed);
  EXPECT_EQ(shortcut.link_file, desktop / "Tarnwell Gleamcast Converter.desktop");
  EXPECT_NE(platform::ReadTextFile(shortcut.link_file).find("Exec=/opt/x/Gleamcast\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(desktop / "Tarnwell Gleamcast Converter"));

  // With no such folder nothing is placed, yet link_file still names where the shortcut would have
  // gone.
  const DesktopShortcut nowhere = CreateDesktopShortcut(home.root() / "missing", "N", "/opt/x/Gleamcast");
  EXPECT_FALSE(nowhere.placed);
  EXPECT_EQ(nowhere.link_file, home.root() / "missing" / "N.desktop");
}

}  // namespace
}  // namespace gleam::setup
