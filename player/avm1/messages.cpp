/*
 * Maps each Message value to the fixed English text the engine prints. The kUncaughtException and
 * kTargetNotFound texts end open, the latter with an opening quote, so they serve as prefixes for
 * a value written after them.
 */
#include "player/avm1/messages.h"

namespace gleam::avm1 {

std::string_view MessageText(Message message) {
  switch (message) {
    case Message::kRecursionLimit:
      return "256 levels of recursion were exceeded in one action list.\n"
             "This is probably an infinite loop.\n"
             "Further execution of actions has been disabled in this movie.";
    case Message::kScriptTimeout:
      return "A script in this movie is causing Flash Player to run slowly. If it continues to run, your "
             "computer may become unresponsive. The script has been aborted.";
    case Message::kStackOverflow:
      return "Error: the script's stack grew too large; the action list was ended.";
    case Message::kUncaughtException: return "Error: uncaught exception: ";
    case Message::kBadAction: return "Error: unreadable action record; the action list was ended.";
    case Message::kJumpOutOfRange: return "Error: a jump left its action list.";
    case Message::kTargetNotFound: return "Target not found: Target=\"";
    case Message::kOutOfMemory: return "Error: the script used too much memory; the action list was ended.";
  }
  // This is reached only for a value outside the eight enumerators, since the switch has a case
  // for each of them.
  return "";
}

}  // namespace gleam::avm1
