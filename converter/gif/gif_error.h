#pragma once

#include <stdexcept>

namespace gleam::gif {

// The one error type of the GIF encoder; its message is one of the encoder's fixed English
// texts ("Color table overflow", "Invalid image dimensions", ...).
class GIFException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gleam::gif
