#pragma once

#include <string>
#include <vector>

namespace gleam::avm2 {

// The error classes that the VM itself throws.
enum class ErrorType {
  kError,
  kDefinitionError,
  kEvalError,
  kRangeError,
  kReferenceError,
  kSecurityError,
  kSyntaxError,
  kTypeError,
  kURIError,
  kVerifyError,
  kArgumentError,
  kEOFError,
  kIOError,
  kIllegalOperationError,
};
inline constexpr int kErrorTypeCount = 14;

// "Error #1009: Cannot access a property or method of a null object reference." with %1, %2,
// ... replaced by `args`, as Flash Player words its run-time errors.
std::u16string ErrorMessage(int id, const std::vector<std::u16string>& args);

}  // namespace gleam::avm2
