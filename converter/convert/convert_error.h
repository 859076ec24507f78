#pragma once

#include <stdexcept>

namespace gleam::convert {

// Raised by the conversion engine when a run cannot finish its output (the animated GIF
// cannot be optimized or written). The message is meant for a person.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gleam::convert
