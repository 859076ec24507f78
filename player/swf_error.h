#pragma once

#include <stdexcept>
#include <string>

namespace gleam::player {

// Raised for every player failure: unreadable files, corrupt or hostile movie data. The
// message is meant for a person and names the tag and offset where the data went wrong.
class SwfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gleam::player
