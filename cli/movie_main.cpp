// gleamcast-cli-movie: the commands of gleamcast-cli that play movies (info, render,
// convert, trace, audio). gleamcast-cli starts it in its own place with the same arguments.

#include <cstdio>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "cli/cli_error.h"
#include "cli/command_runner.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
  using namespace gleam::cli;
  std::vector<std::string> words(argv + 1, argv + argc);
  const std::string command = words.empty() ? std::string() : words[0];
  if (!words.empty()) words.erase(words.begin());
  // Text set in device fonts (_sans, _serif, _typewriter or an installed font) is laid out by
  // QtGui, which needs a running application; the offscreen platform gives one without a
  // display, so the command line draws the same text as the windows do.
  // Qt's own notices (such as a missing runtime folder) would break the one-line error rule.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication application(qt_argc, argv);
  return RunReportingErrors(command, [&] {
    if (command == "info") return InfoCommand(words);
    if (command == "render") return RenderCommand(words);
    if (command == "convert") return ConvertCommand(words);
    if (command == "trace") return TraceCommand(words);
    if (command == "audio") return AudioCommand(words);
    if (command == "batch") return BatchCommand(words);
    throw UsageError("unknown command \"" + command + "\" (info, render, convert, trace, audio, encode)");
  });
}
