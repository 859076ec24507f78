#pragma once

#include <stdexcept>

namespace gleam::gif {

// The one error type of the GIF encoder. The fixed messages below are the ones a person
// sees; code that tests for a particular failure compares against these constants.
class GIFException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kMsgUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* kMsgColorTableOverflow = "Color table overflow";
inline constexpr const char* kMsgColorTableEmpty = "Color table is empty";
inline constexpr const char* kMsgInvalidColorIndex = "Invalid color index";
inline constexpr const char* kMsgColorNotInTable = "Color not in color table";
inline constexpr const char* kMsgUnsupportedObject = "Object type not supported for operation";
inline constexpr const char* kMsgInvalidStreamOperation = "Invalid stream operation";
inline constexpr const char* kMsgImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* kMsgImageHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* kMsgImageExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* kMsgInvalidReductionMethod = "Invalid reduction method";
inline constexpr const char* kMsgStreamWriteFailed = "Failed to write GIF data";

}  // namespace gleam::gif
