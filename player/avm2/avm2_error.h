#pragma once

#include <stdexcept>
#include <string>

namespace gleam::avm2 {

// Raised for ABC data that cannot be loaded or bytecode that the verifier refuses. The message
// names the part of the file (pool, method, body) where the data went wrong.
class AbcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gleam::avm2
