#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gleam::avm2 {

// Raised for ABC data that cannot be loaded or bytecode that the verifier refuses. The message
// names the part of the file (pool, method, body) where the data went wrong.
class AbcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytecode the verifier refuses, with the id of Flash Player's VerifyError and the arguments
// of its message.
class VerifyFailure : public AbcError {
 public:
  VerifyFailure(int id, std::vector<std::string> args, const std::string& what)
      : AbcError(what), id(id), args(std::move(args)) {}
  int id;
  std::vector<std::string> args;
};

}  // namespace gleam::avm2
