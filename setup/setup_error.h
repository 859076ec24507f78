#pragma once

#include <stdexcept>

namespace gleam::setup {

// Raised by the install step's own operations (shortcuts, payload files, the list).
class SetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gleam::setup
