/*
 * Answers a conversion run's requests on the terminal: dialogs become lines on standard error or
 * y/n prompts, waiting passes movie time through a callback, finished pictures feed a
 * ProgressMeter, and folders are opened with xdg-open. Before writing a line of its own it calls
 * meter_.Finish, so text never shares the bar's line. OneLine flattens messages whose parts are
 * separated by carriage returns into one line.
 */
#include "cli/terminal_surroundings.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "converter/convert/run_messages.h"

// Handed to posix_spawnp so the opener gets this process's environment.
extern char** environ;

namespace gleam::cli {

// Splits at each '\r', trims spaces from each part and joins the non-empty parts with one space: "
// a \r\r b" becomes "a b".
std::string OneLine(const std::string& message) {
  std::string line;
  std::size_t start = 0;
  // "<=" also reads the part after the last '\r'; the loop ends once start passes the end.
  while (start <= message.size()) {
    std::size_t end = message.find('\r', start);
    if (end == std::string::npos) end = message.size();
    std::string part = message.substr(start, end - start);
    std::size_t first = part.find_first_not_of(' ');
    std::size_t last = part.find_last_not_of(' ');
    if (first != std::string::npos) {
      if (!line.empty()) line += ' ';
      line += part.substr(first, last - first + 1);
    }
    start = end + 1;
  }
  return line;
}

TerminalSurroundings::TerminalSurroundings(Options options, std::function<void(int)> pass_time)
    : options_(options), pass_time_(std::move(pass_time)), meter_(options.progress) {}

convert::SureFlags TerminalSurroundings::ShowSureDialog(convert::SureMode mode, const std::string& message,
                                                        const std::string& hint) {
  switch (mode) {
    case convert::SureMode::Overwrite: {
      // Without a hint, the name is the message up to its first '\r'.
      std::string name = hint.empty() ? message.substr(0, message.find('\r')) : hint;
      return AskOverwrite(name);
    }
    case convert::SureMode::Message:
      meter_.Finish();
      if (message == convert::kPathDisabledMessage) {
        std::fprintf(stderr, "gleamcast-cli: the output folder cannot be created\n");
      } else {
        std::fprintf(stderr, "gleamcast-cli: %s\n", OneLine(message).c_str());
      }
      return {true, false, false};
    case convert::SureMode::Question: return {options_.open_folder, false, false};
  }
  return {};
}

convert::SureFlags TerminalSurroundings::AskOverwrite(const std::string& name) {
  switch (options_.overwrite) {
    case OverwritePolicy::kYes: return {true, true, false};
    case OverwritePolicy::kNoClobber:
      if (options_.verbose) std::fprintf(stderr, "gleamcast-cli: keeping existing %s\n", name.c_str());
      return {};
    case OverwritePolicy::kAsk: break;
  }
  // With no terminal the file is kept, counted in kept_unasked_, and reported.
  if (!isatty(STDIN_FILENO)) {
    ++kept_unasked_;
    meter_.Finish();
    std::fprintf(stderr, "gleamcast-cli: %s exists and was kept (use --yes to replace it)\n", name.c_str());
    return {};
  }
  meter_.Finish();
  for (;;) {
    std::fprintf(stderr, "%s already exists. Replace it? [y]es, [n]o, [a]ll, [c]ancel: ", name.c_str());
    std::fflush(stderr);
    std::string answer;
    // End of input gives the same answer as cancel.
    if (!std::getline(std::cin, answer)) return {false, false, true};
    if (answer == "y" || answer == "yes") return {true, false, false};
    if (answer == "n" || answer == "no") return {};
    if (answer == "a" || answer == "all") return {true, true, false};
    if (answer == "c" || answer == "cancel") return {false, false, true};
  }
}

void TerminalSurroundings::Wait(int milliseconds) {
  // With no callback given, waiting lets no time pass.
  if (pass_time_) pass_time_(milliseconds);
}

void TerminalSurroundings::OpenFolder(const std::string& folder) {
  // The folder goes to the opener as one argument; no shell sees it.
  std::string target = folder.empty() ? "." : folder;
  char* argv[] = {const_cast<char*>("xdg-open"), target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "gleamcast-cli: could not open %s\n", target.c_str());
    return;
  }
  int status = 0;
  // Waits for the opener to exit so it is reaped.
  waitpid(pid, &status, 0);
}

void TerminalSurroundings::PictureFinished(const convert::PictureReport& report) {
  ProgressStep step;
  step.picture_number = report.picture_number;
  step.file = report.output_name;
  step.error = report.error;
  switch (report.result) {
    case convert::PictureResult::kWritten: step.result = "written"; break;
    case convert::PictureResult::kAddedToGif: step.result = "added"; break;
    case convert::PictureResult::kSkipped: step.result = "skipped"; break;
    case convert::PictureResult::kFailed: step.result = "failed"; break;
  }
  // The verbose per-picture line is left out in JSON style.
  if (options_.verbose && options_.progress != ProgressStyle::kJson) {
    meter_.Finish();
    std::fprintf(stderr, "picture %d: %s %s%s%s\n", report.picture_number, step.result.c_str(),
                 step.file.c_str(), step.error.empty() ? "" : ": ", step.error.c_str());
  }
  meter_.Step(step);
}

}  // namespace gleam::cli
