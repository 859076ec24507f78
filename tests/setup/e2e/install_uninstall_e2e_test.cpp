// Builds on the real programs: the installer built with its payload installs into a
// private home, the installed converter starts and shows a window, the installed
// uninstaller removes everything again.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/menu_group.h"
#include "platform/process_list.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"
#include "platform/user_store.h"
#include "tests/platform/scoped_home.h"

namespace gleam {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnwellGleamcast";

// An unattended run, with no display at all: it must need none.
QProcessEnvironment Unattended() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("GLEAMCAST_UNATTENDED", "1");
  env.remove("QT_QPA_PLATFORM");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  return env;
}

// Runs a program to its end; returns its exit code, or -1 when it did not finish in time.
// The output goes through a file, not a pipe, because the uninstaller's temporary copy
// outlives the program that started it and writes to the same output.
int RunProgram(const QString& program, const QProcessEnvironment& env, QString* output = nullptr) {
  const QString log = QString::fromStdString((platform::TempFolder() / "e2e-output.txt").string());
  QFile::remove(log);
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardOutputFile(log);
  process.start(program, {});
  const bool finished = process.waitForFinished(120000);
  if (!finished) {
    process.kill();
    process.waitForFinished();
  }
  if (output != nullptr) {
    QFile file(log);
    *output = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

// A virtual X server for the converter's window; empty display when Xvfb is missing.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0) return;
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted() || !server_.waitForReadyRead(10000)) return;
    display_ = ":" + QString::fromUtf8(server_.readLine()).trimmed();
  }
  ~VirtualDisplay() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      server_.waitForFinished(5000);
    }
  }
  const QString& display() const { return display_; }

  // True when a mapped top-level window exists.
  bool HasViewableWindow() const {
    QProcess tree;
    tree.start("xwininfo", {"-display", display_, "-root", "-children"});
    tree.waitForFinished(5000);
    for (const QString& line : QString::fromUtf8(tree.readAll()).split('\n')) {
      const QString id = line.trimmed().section(' ', 0, 0);
      if (!id.startsWith("0x")) continue;
      QProcess info;
      info.start("xwininfo", {"-display", display_, "-id", id});
      info.waitForFinished(5000);
      if (QString::fromUtf8(info.readAll()).contains("Map State: IsViewable")) return true;
    }
    return false;
  }

 private:
  QProcess server_;
  QString display_;
};

TEST(InstallUninstallEndToEnd, InstallStartAndRemoveLeaveOnlyTheEmptyFolder) {
  const char* setup = std::getenv("GLEAMCAST_SETUP");
  if (setup == nullptr || !fs::exists(setup)) GTEST_SKIP() << "GleamcastSetup is not built";
  const char* has_converter = std::getenv("GLEAMCAST_SETUP_HAS_CONVERTER");
  if (has_converter == nullptr || std::string(has_converter) != "1") {
    GTEST_SKIP() << "the Gleamcast target is not built yet, so the installer holds no converter";
  }

  testing::ScopedHome home;
  const fs::path dir = home.home() / "Programs" / "Tarnwell Gleamcast Converter";
  home.Set("GLEAMCAST_INSTALL_DIR", dir);

  // Install.
  QString output;
  ASSERT_EQ(RunProgram(QString::fromLocal8Bit(setup), Unattended(), &output), 0) << output.toStdString();
  const std::string list = platform::ReadTextFile(dir / "Uninstall.txt");
  const std::string d = dir.string() + "/";
  const std::string apps = home.home().string() + "/.local/share/applications/Tarnwell Gleamcast Converter/";
  const std::string icons = home.home().string() + "/.local/share/icons/hicolor/";
  EXPECT_EQ(list, "Lumenrook Uninstall\r\n" + d + "Gleamcast HELP.html\r\n" + d + "Gleamcast\r\n" + d +
                      "Unspool\r\n" + d + "Setup.ini\r\n" + icons + "48x48/apps/gleamcast.png\r\n" + icons +
                      "128x128/apps/gleamcast.png\r\n" + home.home().string() +
                      "/Desktop/Tarnwell Gleamcast Converter.desktop\r\n" + apps + "Gleamcast.desktop\r\n" +
                      apps + "Gleamcast HELP.desktop\r\n" + apps + "Uninstall.desktop\r\n" + apps +
                      "Tarnwell Gleamcast Converter on the Web.desktop\r\n" + d + "Uninstall.txt\r\n");
  EXPECT_EQ(platform::UserKeyStore().GetString(kKey, "UninstallString"), "\"" + d + "Unspool\"");

  // Start the installed converter far enough to see its window.
  {
    VirtualDisplay x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!x.display().isEmpty()) {
      env.insert("DISPLAY", x.display());
      env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
      env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QProcess converter;
    converter.setProcessEnvironment(env);
    converter.setWorkingDirectory(QString::fromStdString(dir.string()));
    converter.start(QString::fromStdString(d + "Gleamcast"), {});
    ASSERT_TRUE(converter.waitForStarted(10000));
    if (!x.display().isEmpty()) {
      EXPECT_TRUE(WaitFor([&] { return x.HasViewableWindow(); }, 30s)) << "no window appeared";
    } else {
      QThread::msleep(3000);
    }
    EXPECT_EQ(converter.state(), QProcess::Running) << "the converter ended early";

    // While it runs the uninstaller refuses and changes nothing.
    EXPECT_NE(RunProgram(QString::fromStdString(d + "Unspool"), Unattended(), &output), 0);
    EXPECT_NE(output.indexOf(QStringLiteral("Can't Uninstall!")), -1) << output.toStdString();
    EXPECT_TRUE(fs::exists(dir / "Gleamcast"));

    converter.terminate();
    if (!converter.waitForFinished(10000)) {
      converter.kill();
      converter.waitForFinished();
    }
  }

  // Other programs of this machine may be named like the converter (tests of it running
  // at the same time); the uninstaller rightly refuses then.
  if (!WaitFor([] { return !platform::AnyProcessNameContains("Gleamcast"); }, 30s)) {
    GTEST_SKIP() << "another program named like the converter is running";
  }

  // Remove: the launcher starts its copy and, unattended, returns only when the copy has
  // done the removal.
  ASSERT_EQ(RunProgram(QString::fromStdString(d + "Unspool"), Unattended(), &output), 0)
      << output.toStdString();
  EXPECT_FALSE(fs::exists(dir / "Uninstall.txt")) << output.toStdString();
  EXPECT_FALSE(platform::AnyProcessNameContains("TarnwellUtemp"));

  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_FALSE(fs::exists(home.home() / "Desktop" / "Tarnwell Gleamcast Converter.desktop"));
  EXPECT_FALSE(fs::exists(apps));
  EXPECT_FALSE(fs::exists(icons + "48x48/apps/gleamcast.png"));
  EXPECT_FALSE(platform::UserKeyStore().KeyExists(kKey));
  // Nothing else is left behind: no temporary copy, no key store without keys.
  EXPECT_TRUE(fs::is_empty(platform::TempFolder()) ||
              std::none_of(fs::directory_iterator(platform::TempFolder()), fs::directory_iterator(),
                           [](const fs::directory_entry& e) {
                             return e.path().filename().string().starts_with("gleamcast-uninstall-");
                           }));
  EXPECT_FALSE(fs::exists(platform::UserKeyStore::DefaultFile()));
}

}  // namespace
}  // namespace gleam
