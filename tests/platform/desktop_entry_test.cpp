/*
 * Checks how desktop entries are formatted, how they are built from a program, a document or a web
 * address, and how they are written to disk. When desktop-file-validate is installed, it also
 * validates the written files. The tests write their files under the folder that ScopedHome
 * provides.
 */
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/platform_error.h"
#include "platform/text_file.h"
#include "tests/platform/scoped_home.h"

namespace gleam::platform {
namespace {

namespace fs = std::filesystem;

// Runs desktop-file-validate on the file; returns its output, or nullopt when the tool is missing.
std::optional<std::string> Validate(const fs::path& file, int* status) {
  // The shell's command -v probes for the tool. A missing tool yields nullopt, and the caller then
  // skips validation.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
  // 2>&1 merges standard error into the pipe so that warnings and errors are both captured, and
  // pclose gives the exit status.
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  *status = ::pclose(pipe);
  return output;
}

TEST(DesktopEntryTest, ProgramPathWithReservedCharactersIsQuotedAndEscaped) {
  DesktopEntry entry;
  entry.name = "Gleamcast";
  // The path holds a space, a percent sign, double quotes, a dollar sign and a backslash.
  entry.program = "/home/a b/100% \"x\"/$y\\z/Gleamcast";
  entry.working_folder = "/home/a b";
  // In the written Exec= line the path sits in double quotes and % becomes %%. A double quote and
  // $ each gain two backslashes before them, and one backslash becomes four. Path= stays unquoted.
  EXPECT_EQ(FormatDesktopEntry(entry),
            "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Gleamcast\n"
            "Exec=\"/home/a b/100%% \\\\\"x\\\\\"/\\\\$y\\\\\\\\z/Gleamcast\"\n"
            "Path=/home/a b\nTerminal=false\n");
}

// Programs start in their folder; documents and web addresses are opened by xdg-open from
// an application entry, because menus leave Link entries out.
TEST(DesktopEntryTest, TargetsBecomeApplicationEntriesThatMenusShow) {
  testing::ScopedHome home;
  const fs::path program = home.root() / "Tarnwell Gleamcast Converter" / "Gleamcast";
  const fs::path help = program.parent_path() / "Gleamcast HELP.html";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
  std::ofstream(help) << "<html></html>";

  const DesktopEntry app = DesktopEntryForTarget("Gleamcast", program.string());
  EXPECT_EQ(app.kind, DesktopEntry::Kind::Application);
  // A program entry runs in the folder that holds the program.
  EXPECT_EQ(app.working_folder, program.parent_path());

  const DesktopEntry page = DesktopEntryForTarget("Gleamcast HELP", help.string());
  EXPECT_EQ(page.kind, DesktopEntry::Kind::Application);
  // A document becomes an application entry that hands a file URL to xdg-open.
  EXPECT_EQ(page.program, "xdg-open");
  // The URL's "%20" is written "%%20": a lone % would start a field code of Exec=.
  EXPECT_NE(FormatDesktopEntry(page).find("Exec=xdg-open file:///"), std::string::npos);
  EXPECT_TRUE(FormatDesktopEntry(page).find("/Tarnwell%%20Gleamcast%%20Converter/Gleamcast%%20HELP.html\n") !=
              std::string::npos)
      << FormatDesktopEntry(page);

  const DesktopEntry web = DesktopEntryForTarget("On the Web", "https://example.org/gleamcast?a=1&b=2");
  EXPECT_EQ(web.kind, DesktopEntry::Kind::Application);
  // The web address follows xdg-open in double quotes.
  EXPECT_NE(FormatDesktopEntry(web).find("Exec=xdg-open \"https://example.org/gleamcast?a=1&b=2\"\n"),
            std::string::npos)
      << FormatDesktopEntry(web);
  for (const DesktopEntry* entry : {&page, &web})
    EXPECT_EQ(FormatDesktopEntry(*entry).find("Type=Link"), std::string::npos);

  for (const auto& [file_name, entry] :
       {std::pair{"Gleamcast.desktop", app}, std::pair{"Gleamcast HELP.desktop", page},
        std::pair{"Tarnwell Gleamcast Converter on the Web.desktop", web}}) {
    const fs::path file = home.root() / file_name;
    // Each written file must get the owner execute bit. When the validator exists, the file must
    // also pass with status 0 and no error text.
    WriteDesktopEntry(file, entry);
    EXPECT_TRUE((fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none);
    int status = 0;
    if (const auto output = Validate(file, &status)) {
      EXPECT_EQ(status, 0) << *output;
      EXPECT_EQ(output->find("error"), std::string::npos) << *output;
    }
  }
}

TEST(DesktopEntryTest, WriteIntoMissingFolderFails) {
  testing::ScopedHome home;
  // The missing parent folder is not created, so the write throws PlatformError.
  EXPECT_THROW(WriteDesktopEntry(home.root() / "missing" / "x.desktop", DesktopEntry{}), PlatformError);
}

}  // namespace
}  // namespace gleam::platform
