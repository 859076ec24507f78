#pragma once

#include <string_view>

namespace gleam::convert {

// The run's fixed texts. Lines are separated by carriage returns; the leading spaces centre
// the lines by eye in the message dialog.
inline constexpr std::string_view kSizeGuardMessage =
    "Output file size exceed the maximum limitation,\r"
    "please back to main interface and set a low  resolution.\r"
    "If you still would like to keep this resolution please  \r"
    "switch quality option to \"good\" then rerun.";
inline constexpr std::string_view kSelectFolderMessage = "          Please select output folder!";
inline constexpr std::string_view kPathDisabledMessage = "          Error! current path is disabled!";
inline constexpr std::string_view kCompletionQuestion =
    "                 Generation process finish!\r"
    "         Do you want to open destination folder?";

// Output pixels a "Best" run may hold at once: per-picture pixels times pictures.
inline constexpr long long kBestPixelLimit = 108'756'480;

}  // namespace gleam::convert
