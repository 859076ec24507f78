#pragma once

#include <vector>

#include "cli/arguments.h"

namespace gleam::cli {

// The options `convert` accepts, for the commands that hand them on to it.
const std::vector<OptionSpec>& ConvertOptionSpecs();

}  // namespace gleam::cli
