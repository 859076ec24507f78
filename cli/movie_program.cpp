/*
 * Replaces this process with gleamcast-cli-movie from the folder of the running executable, found
 * through /proc/self/exe; execv returns only on failure, so the report gives the link error or
 * errno.
 */
#include "cli/movie_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/cli_error.h"

namespace gleam::cli {

int RunMovieProgram(char** argv) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string program = (self.parent_path() / "gleamcast-cli-movie").string();
  if (!error) execv(program.c_str(), argv);
  std::fprintf(stderr, "gleamcast-cli: cannot start %s: %s\n", program.c_str(),
               error ? error.message().c_str() : std::strerror(errno));
  return kExitFailure;
}

}  // namespace gleam::cli
