#pragma once

#include <stdexcept>

namespace gleam::cli {

// A wrong command line: unknown option, missing or bad value. Exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure the user must hear about in one line: missing or unreadable input, a file that
// cannot be written. Exit status 1.
class CliError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace gleam::cli
