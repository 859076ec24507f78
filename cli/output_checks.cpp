/*
 * Decides whether an output file may be written over, and reports temporary files left by
 * interrupted runs. MayReplace lets --yes or a non-regular path through at once, keeps the file
 * with --no-clobber, and asks on the terminal only when nothing else decides.
 */
#include "cli/output_checks.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cli/cli_error.h"
#include "platform/files/output_file.h"

namespace gleam::cli {

bool MayReplace(const std::string& output, bool yes, bool no_clobber) {
  std::error_code error;
  // The status of what a link names: a link to a picture asks about the picture.
  if (!std::filesystem::is_regular_file(output, error) || yes) return true;
  if (no_clobber) return false;
  // Without a terminal nobody can answer, so an existing file stops the command instead of being
  // replaced.
  if (!isatty(STDIN_FILENO)) throw CliError(output + " exists (use --yes to replace it)");
  for (;;) {
    std::fprintf(stderr, "%s already exists. Replace it? [y]es, [n]o: ", output.c_str());
    std::string answer;
    // End of input counts as no; any other answer asks again.
    if (!std::getline(std::cin, answer) || answer == "n" || answer == "no") return false;
    if (answer == "y" || answer == "yes") return true;
  }
}

void MentionStrayTemporaryFiles(const std::string& folder,
                                const std::function<bool(std::string_view output_name)>& is_output) {
  // An output named without a folder gives an empty folder, which means the current one.
  const auto found = platform::FindStrayTemporaryFiles(folder.empty() ? "." : folder, is_output);
  if (found.empty()) return;
  const std::string first = found.front().string();
  // With three files found the line names the first and adds " and 2 more like it".
  const std::string more =
      found.size() == 1 ? std::string() : " and " + std::to_string(found.size() - 1) + " more like it";
  std::fprintf(stderr,
               "gleamcast-cli: %s%s %s left by an earlier run that stopped while writing; left alone (delete "
               "%s when no run is writing there)\n",
               first.c_str(), more.c_str(), found.size() == 1 ? "was" : "were",
               found.size() == 1 ? "it" : "them");
}

}  // namespace gleam::cli
