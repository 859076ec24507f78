#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gleam::cli {

// "--clock TIME": an ISO 8601 date and time with its offset (2001-02-03T04:05:06+05:45, or
// ...Z for UTC; seconds may carry a fraction) as milliseconds since 1970-01-01T00:00:00Z.
// Throws UsageError naming the option for anything else.
std::int64_t ParseClock(const std::string& text);

// The movie's wall clock from a command's --clock option, if given.
class Arguments;
std::optional<std::int64_t> ClockOption(const Arguments& args);

}  // namespace gleam::cli
