#pragma once

#include <functional>
#include <string>

namespace gleam::cli {

// Runs one command and turns what it throws into the command line's one-line errors and exit
// statuses: a usage error points at the command's --help; any other error is reported as it
// stands.
int RunReportingErrors(const std::string& command, const std::function<int()>& run);

}  // namespace gleam::cli
