#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gleam::cli {

// True when the picture file `output` may be written: it is no existing regular file (a
// new name, a device or a pipe, which are written into and not replaced), --yes was given,
// or the user said yes on the terminal. With --no-clobber an existing file is kept (false).
// With no terminal to ask on, an existing file raises CliError.
bool MayReplace(const std::string& output, bool yes, bool no_clobber);

// Tells in one line on standard error about temporary files that a run which stopped while
// writing left in `folder` for the outputs `is_output` accepts; they are left alone.
void MentionStrayTemporaryFiles(const std::string& folder,
                                const std::function<bool(std::string_view output_name)>& is_output);

}  // namespace gleam::cli
