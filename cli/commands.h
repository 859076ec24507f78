#pragma once

#include <string>
#include <vector>

namespace gleam::cli {

// The subcommands. Each takes the words after its name and returns the exit status; wrong
// usage throws UsageError, other failures CliError.
int InfoCommand(const std::vector<std::string>& words);
int RenderCommand(const std::vector<std::string>& words);
int ConvertCommand(const std::vector<std::string>& words);
int TraceCommand(const std::vector<std::string>& words);
int EncodeCommand(const std::vector<std::string>& words);
int AudioCommand(const std::vector<std::string>& words);
int BatchCommand(const std::vector<std::string>& words);
int BatchReportCommand(const std::vector<std::string>& words);

}  // namespace gleam::cli
