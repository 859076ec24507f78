#pragma once

namespace gleam::cli {

// The commands that play movies (info, render, convert) need QtGui and everything it loads;
// they are a program of their own, gleamcast-cli-movie, next to gleamcast-cli, which takes
// this process's place with the same arguments. Returns only when it cannot be started, after
// reporting why; the result is then the exit status.
int RunMovieProgram(char** argv);

}  // namespace gleam::cli
