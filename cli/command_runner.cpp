/*
 * Runs one command and turns its exceptions into exit statuses: a UsageError prints the message
 * with a help hint and gives kExitUsage, any other std::exception prints its message and gives
 * kExitFailure.
 */
#include "cli/command_runner.h"

#include <cstdio>
#include <exception>

#include "cli/cli_error.h"

namespace gleam::cli {

int RunReportingErrors(const std::string& command, const std::function<int()>& run) {
  try {
    return run();
  } catch (const UsageError& error) {
    // Commands outside this list get the hint for the general --help.
    const bool known = command == "info" || command == "render" || command == "convert" ||
                       command == "encode" || command == "batch" || command == "batch-report";
    std::fprintf(stderr, "gleamcast-cli: %s\nTry 'gleamcast-cli %s--help'.\n", error.what(),
                 known ? (command + " ").c_str() : "");
    return kExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gleamcast-cli: %s\n", error.what());
    return kExitFailure;
  }
}

}  // namespace gleam::cli
