// gleamcast-cli: the converter without windows.

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "cli/cli_error.h"
#include "cli/commands.h"

namespace {

constexpr const char* kHelp =
    "Usage: gleamcast-cli COMMAND [options] ...\n"
    "\n"
    "Plays SWF movies and turns them into animated GIFs or numbered still pictures.\n"
    "\n"
    "Commands:\n"
    "  info MOVIE                  size, frames, frame rate, version, compression, background\n"
    "  render MOVIE -o PICTURE     one frame as a picture\n"
    "  convert MOVIE               a stretch of frames as an animated GIF or still pictures\n"
    "  encode PICTURES -o OUT.gif  an animated GIF of a picture sequence\n"
    "\n"
    "Run 'gleamcast-cli COMMAND --help' for a command's options.\n"
    "\n"
    "Examples:\n"
    "  gleamcast-cli info intro.swf\n"
    "  gleamcast-cli convert intro.swf --every 2 --size 320x240 --quality best\n"
    "  gleamcast-cli convert intro.swf --format png --output-dir frames --yes\n"
    "  gleamcast-cli encode frames/*.png -o intro.gif --delay 0.05\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace gleam::cli;
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    std::fputs(kHelp, words.empty() ? stderr : stdout);
    return words.empty() ? kExitUsage : kExitOk;
  }
  if (words[0] == "--version") {
    std::puts("gleamcast-cli 1.0.0");
    return kExitOk;
  }
  std::string command = words[0];
  words.erase(words.begin());
  // Text set in device fonts (_sans, _serif, _typewriter or an installed font) is laid out by
  // QtGui, which needs a running application; the offscreen platform gives one without a
  // display, so the command line draws the same text as the windows do. `encode` draws no
  // movie and starts without it, which saves the start-up of QtGui on every call.
  // Qt's own notices (such as a missing runtime folder) would break the one-line error rule.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  std::optional<QGuiApplication> application;
  if (command != "encode") application.emplace(qt_argc, argv);
  try {
    if (command == "info") return InfoCommand(words);
    if (command == "render") return RenderCommand(words);
    if (command == "convert") return ConvertCommand(words);
    if (command == "encode") return EncodeCommand(words);
    throw UsageError("unknown command \"" + command + "\" (info, render, convert, encode)");
  } catch (const UsageError& error) {
    std::fprintf(stderr, "gleamcast-cli: %s\nTry 'gleamcast-cli %s--help'.\n", error.what(),
                 command == "info" || command == "render" || command == "convert" || command == "encode"
                     ? (command + " ").c_str()
                     : "");
    return kExitUsage;
  } catch (const CliError& error) {
    std::fprintf(stderr, "gleamcast-cli: %s\n", error.what());
    return kExitFailure;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gleamcast-cli: %s\n", error.what());
    return kExitFailure;
  }
}
