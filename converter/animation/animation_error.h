#pragma once

#include <stdexcept>

namespace gleam::animation {

// Raised for every failure of the animated writers: an encoder Debian's libraries lack, a
// picture of the wrong size, a file that cannot be written. The message is meant for a person.
class AnimationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gleam::animation
