/*
 * Tests reading and writing single values in an ini file through ReadProfileString and
 * WriteProfileString, on a Setup.ini in a private ScopedHome root. Each read supplies a default
 * returned when the file, section or key is absent, and writes must leave every other line as it
 * was.
 */
#include "platform/ini_profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/platform_error.h"
#include "platform/text_file.h"
#include "tests/platform/scoped_home.h"

namespace gleam::platform {
namespace {

class IniProfileTest : public ::testing::Test {
 protected:
  // Written and read in binary so CRLF endings reach the file and the assertions exactly as given.
  void WriteRaw(const std::string& content) { std::ofstream(file_, std::ios::binary) << content; }
  std::string ReadRaw() { return ReadTextFile(file_); }

  testing::ScopedHome home_;
  std::filesystem::path file_ = home_.root() / "Setup.ini";
};

TEST_F(IniProfileTest, MissingFileSectionOrKeyReadsTheDefault) {
  EXPECT_EQ(ReadProfileString(file_, "Setup", "OutputDir", "dflt"), "dflt");
  WriteRaw("[Other]\nOutputDir=x\n[Setup]\nOutputFormat=2\n");
  EXPECT_EQ(ReadProfileString(file_, "Missing", "OutputDir", "a"), "a");
  EXPECT_EQ(ReadProfileString(file_, "Setup", "OutputDir", "b"), "b");
  EXPECT_EQ(ReadProfileString(file_, "Setup", "OutputFormat", "0"), "2");
}

TEST_F(IniProfileTest, NamesCompareWithoutCaseAndValuesAreTrimmed) {
  // The comment line holds an equals sign yet is not read as a key; the section and key names are
  // trimmed and matched without case, and an empty value beats the default.
  WriteRaw("; comment=1\r\n[ setup ]\r\n  outputdir =  D:\\frames a  \r\nEmpty=\r\n");
  EXPECT_EQ(ReadProfileString(file_, "Setup", "OutputDir", ""), "D:\\frames a");
  EXPECT_EQ(ReadProfileString(file_, "SETUP", "empty", "x"), "");
}

TEST_F(IniProfileTest, WriteCreatesFileSectionAndKey) {
  WriteProfileString(file_, "Setup", "OutputOption", "1");
  // A new file gets plain LF endings, and a new key goes after the section's last one.
  EXPECT_EQ(ReadRaw(), "[Setup]\nOutputOption=1\n");
  WriteProfileString(file_, "Setup", "OutputFormat", "2");
  EXPECT_EQ(ReadRaw(), "[Setup]\nOutputOption=1\nOutputFormat=2\n");
}

TEST_F(IniProfileTest, WriteKeepsEveryOtherLineAndTheLineEnding) {
  WriteRaw("; keep me\r\n[Setup]\r\nOutputDir=old\r\nOther = 5\r\n\r\n[Window]\r\nLeft=3\r\n");
  // The replaced line takes this call's key spelling; every written line reuses the file's CRLF,
  // and OutputFormat lands before the blank line that ends the section.
  WriteProfileString(file_, "setup", "outputdir", "/home/u/out");
  WriteProfileString(file_, "Setup", "OutputFormat", "4");
  WriteProfileString(file_, "Extra", "A", "b");
  EXPECT_EQ(ReadRaw(),
            "; keep me\r\n[Setup]\r\noutputdir=/home/u/out\r\nOther = "
            "5\r\nOutputFormat=4\r\n\r\n[Window]\r\nLeft=3\r\n"
            "[Extra]\r\nA=b\r\n");
}

TEST_F(IniProfileTest, RejectsLineBreaksAndReportsUnwritableFiles) {
  EXPECT_THROW(WriteProfileString(file_, "Setup", "OutputDir", "a\nb"), PlatformError);
  EXPECT_THROW(WriteProfileString(home_.root() / "no" / "such" / "Setup.ini", "S", "K", "v"), PlatformError);
}

}  // namespace
}  // namespace gleam::platform
