#pragma once

#include <stdexcept>

namespace gleam::platform {

// Raised for every failure of the OS layer: unreadable or unwritable files, folders that
// cannot be made, malformed store files. The message is meant for a person.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gleam::platform
