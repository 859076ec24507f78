#pragma once

#include <string_view>

namespace gleam::avm1 {

// Every message the engine prints, in one table.
enum class Message {
  kRecursionLimit,
  kScriptTimeout,
  kStackOverflow,
  kUncaughtException,
  kBadAction,
  kJumpOutOfRange,
  kTargetNotFound,
  kOutOfMemory,
};

std::string_view MessageText(Message message);

}  // namespace gleam::avm1
