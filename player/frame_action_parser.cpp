/*
 * Scans the action records of a DoAction body and turns the timeline ones into FrameAction values.
 * ParseFrameActions reads one code per record, splits off the length-prefixed body of codes at or
 * above 0x80 as a sub-reader, and dispatches on the code. The constant pool and the value of the
 * most recent Push are kept between records, so that a GotoFrame2 right after a Push can resolve
 * its target through ReadPushed and GotoFromValue. Any SwfError ends the scan and keeps the
 * actions gathered so far.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "player/frame_actions.h"
#include "player/swf_reader.h"

namespace gleam::player {
namespace {

// Only these codes are acted on; every other code is skipped together with its body.
enum ActionCode : std::uint8_t {
  kActionEnd = 0x00,
  kNextFrame = 0x04,
  kPreviousFrame = 0x05,
  kPlay = 0x06,
  kStop = 0x07,
  kGotoFrame = 0x81,
  kConstantPool = 0x88,
  kGoToLabel = 0x8C,
  kPush = 0x96,
  kGotoFrame2 = 0x9F,
};

// The last constant pushed: a number or a string, or nothing known.
using Pushed = std::variant<std::monostate, double, std::string>;

// Reads every value of a Push body and returns the last one, since only that value can feed a
// following GotoFrame2. Values that carry no number or string, and pool indices out of range, give
// nothing known. An unknown type code also stops the scan, because the size of its value cannot be
// told.
Pushed ReadPushed(SwfReader& body, const std::vector<std::string>& pool) {
  Pushed last;
  while (!body.AtEnd()) {
    const std::uint8_t type = body.U8();
    switch (type) {
      case 0: last = body.String(); break;
      // The 32 bits are reinterpreted as a float and then widened to double.
      case 1: last = static_cast<double>(std::bit_cast<float>(body.U32())); break;
      case 2:
      case 3: last = std::monostate{}; break;
      case 4: body.U8(); last = std::monostate{}; break;
      case 5: last = static_cast<double>(body.U8() != 0); break;
      case 6: {
        // A double stored as two little-endian 32-bit halves, high half first.
        const std::uint64_t high = body.U32(), low = body.U32();
        last = std::bit_cast<double>((high << 32) | low);
        break;
      }
      // The cast goes through int32 so that a stored 0xFFFFFFFF reads as -1, not 4294967295.
      case 7: last = static_cast<double>(static_cast<std::int32_t>(body.U32())); break;
      case 8:
      case 9: {
        // Type 8 holds a one-byte pool index and type 9 a two-byte one.
        const std::size_t index = type == 8 ? body.U8() : body.U16();
        if (index < pool.size()) last = pool[index]; else last = std::monostate{};
        break;
      }
      default: return std::monostate{};
    }
  }
  return last;
}

// A frame given as text: a number is a 1-based frame, anything else a label.
std::optional<FrameAction> GotoFromValue(const Pushed& value, bool play, int bias) {
  FrameAction action;
  action.play = play;
  if (const double* number = std::get_if<double>(&value)) {
    // NaN and the infinities give no action rather than a clamped frame.
    if (!std::isfinite(*number)) return std::nullopt;
    action.kind = FrameAction::Kind::kGotoFrame;
    // The 1-based number is clamped to 1..65536, truncated, made 0-based and shifted by the bias.
    // For example, 2.7 with bias 0 gives frame 1, and 0 or any negative number gives the bias
    // itself.
    action.frame = static_cast<int>(std::clamp(*number, 1.0, 65536.0)) - 1 + bias;
    return action;
  }
  if (const std::string* text = std::get_if<std::string>(&value)) {
    char* end = nullptr;
    const long n = std::strtol(text->c_str(), &end, 10);
    // Only a non-empty string that strtol reads to its very end counts as a number. So "3" gives
    // frame 2, while "3a" and the empty string become labels.
    if (!text->empty() && end && *end == '\0') {
      action.kind = FrameAction::Kind::kGotoFrame;
      action.frame = static_cast<int>(std::clamp(n, 1L, 65536L)) - 1 + bias;
    } else {
      action.kind = FrameAction::Kind::kGotoLabel;
      action.label = *text;
    }
    return action;
  }
  // Anything but a number or a string, including nothing known, gives no action.
  return std::nullopt;
}

FrameAction Simple(FrameAction::Kind kind) {
  FrameAction action;
  action.kind = kind;
  return action;
}

}  // namespace

std::vector<FrameAction> ParseFrameActions(SwfReader& reader) {
  std::vector<FrameAction> actions;
  std::vector<std::string> pool;
  Pushed last;
  try {
    // At most kMaxFrameActions actions are kept; records after that limit are not read.
    while (!reader.AtEnd() && actions.size() < kMaxFrameActions) {
      const std::uint8_t code = reader.U8();
      if (code == kActionEnd) break;
      // Codes below 0x80 carry no length or body, so for them this reader stays empty.
      SwfReader body(nullptr, 0);
      // Taking the sub-reader consumes the whole body from the outer reader. Records that are not
      // handled, or only partly read, are therefore still skipped exactly.
      if (code >= 0x80) body = reader.Sub(reader.U16());
      switch (code) {
        case kStop: actions.push_back(Simple(FrameAction::Kind::kStop)); break;
        case kPlay: actions.push_back(Simple(FrameAction::Kind::kPlay)); break;
        case kNextFrame: actions.push_back(Simple(FrameAction::Kind::kNextFrame)); break;
        case kPreviousFrame: actions.push_back(Simple(FrameAction::Kind::kPreviousFrame)); break;
        case kGotoFrame: {
          FrameAction action = Simple(FrameAction::Kind::kGotoFrame);
          // The stored frame number is used as read, already 0-based.
          action.frame = body.U16();
          actions.push_back(action);
          break;
        }
        case kGoToLabel: {
          FrameAction action = Simple(FrameAction::Kind::kGotoLabel);
          action.label = body.String();
          actions.push_back(action);
          break;
        }
        case kConstantPool: {
          // A new pool replaces the old one, and indices in later Push records refer to it.
          pool.clear();
          const std::uint16_t count = body.U16();
          // The loop stops early at the body's end if fewer strings are present than the count
          // claims.
          for (std::uint16_t i = 0; i < count && !body.AtEnd(); ++i) pool.push_back(body.String());
          break;
        }
        case kPush: last = ReadPushed(body, pool); break;
        case kGotoFrame2: {
          const std::uint8_t flags = body.U8();
          // Bit 0x02 adds a two-byte frame bias, and bit 0x01 asks to play from the target.
          const int bias = (flags & 0x02) ? body.U16() : 0;
          if (auto action = GotoFromValue(last, flags & 0x01, bias)) actions.push_back(*action);
          break;
        }
        default: break;
      }
      // Any record other than Push forgets the pushed value, so GotoFrame2 only resolves a Push
      // that comes immediately before it.
      if (code != kPush) last = std::monostate{};
    }
  } catch (const SwfError&) {
    // A damaged record ends the action stream; what came before it still runs.
  }
  return actions;
}

}  // namespace gleam::player
