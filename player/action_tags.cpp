// The tags that carry scripts and what scripts need to know of the movie: DoAction,
// DoInitAction, the clip actions of PlaceObject2/3, ExportAssets, FileAttributes and
// ScriptLimits. Actions are kept as byte ranges of the movie; the script engine reads them.
#include <algorithm>

#include "player/feature_tags.h"

namespace gleam::player {
namespace {

constexpr std::size_t kMaxActionBlocksPerFrame = 4096;
constexpr std::size_t kMaxClipActions = 1024;
constexpr std::size_t kMaxExports = 65535;

// The event flags of a clip action record: 16 bits up to SWF 5, 32 bits from SWF 6, in the
// bit layout of ClipEvent.
std::uint32_t ReadClipEventFlags(SwfReader& reader, int version) {
  std::uint32_t flags = static_cast<std::uint32_t>(reader.U8()) << 24;
  flags |= static_cast<std::uint32_t>(reader.U8()) << 16;
  if (version >= 6) {
    flags |= static_cast<std::uint32_t>(reader.U8()) << 8;
    flags |= reader.U8();
  }
  return flags;
}

}  // namespace

ActionBlock TagContext::TakeActions(SwfReader& reader, std::size_t length) const {
  ActionBlock block;
  block.swf_version = static_cast<std::uint8_t>(std::clamp(movie.header().version, 0, 255));
  const MovieBytes& bytes = movie.bytes();
  const std::uint8_t* start = reader.current();
  reader.Skip(length);  // throws when the range runs past the tag
  if (bytes && start >= bytes->data() && start + length <= bytes->data() + bytes->size()) {
    block.movie = bytes;
    block.offset = static_cast<std::uint32_t>(start - bytes->data());
  } else {
    // Bytes from outside the movie's body (a reader over other memory): kept by a copy.
    block.movie = std::make_shared<const std::vector<std::uint8_t>>(start, start + length);
    block.offset = 0;
  }
  block.length = static_cast<std::uint32_t>(length);
  return block;
}

void DoAction(TagContext& context, SwfReader& reader) {
  if (context.pending.actions.size() >= kMaxActionBlocksPerFrame) return;
  context.pending.actions.push_back(context.TakeActions(reader, reader.remaining()));
}

// DoInitAction: the sprite id, then the actions.
void DoInitAction(TagContext& context, SwfReader& reader) {
  InitAction init;
  init.sprite_id = reader.U16();
  init.actions = context.TakeActions(reader, reader.remaining());
  if (context.pending.init_actions.size() < kMaxActionBlocksPerFrame)
    context.pending.init_actions.push_back(std::move(init));
}

// CLIPACTIONS: reserved U16, the union of all events, then records of (event flags, size,
// [key code], actions) up to a record whose flags are 0. Flash Player keeps the records read
// before a fault (an end marker cut short by the tag's end is common), and so do we.
std::shared_ptr<const ClipActions> ReadClipActions(TagContext& context, SwfReader& reader) {
  const int version = context.movie.header().version;
  const std::size_t flag_bytes = version >= 6 ? 4 : 2;
  auto actions = std::make_shared<ClipActions>();
  try {
    reader.U16();
    // Flash Player runs a record only for the events the union names.
    const std::uint32_t all_events = ReadClipEventFlags(reader, version);
    while (reader.remaining() >= flag_bytes && actions->size() < kMaxClipActions) {
      const std::uint32_t record_events = ReadClipEventFlags(reader, version);
      if (record_events == 0) break;
      const std::uint32_t events = record_events & all_events;
      std::size_t size = reader.U32();
      if (size > reader.remaining()) break;
      ClipAction action;
      action.events = events;
      if (record_events & kClipKeyPress) {
        if (size == 0) break;
        action.key_code = reader.U8();
        --size;
      }
      action.actions = context.TakeActions(reader, size);
      if (events != 0) actions->push_back(std::move(action));
    }
  } catch (const SwfError&) {
  }
  return actions;
}

// ExportAssets: a count, then (character id, linkage name) pairs.
void ExportAssets(TagContext& context, SwfReader& reader) {
  const std::size_t count = std::min<std::size_t>(reader.U16(), kMaxExports);
  for (std::size_t i = 0; i < count && !reader.AtEnd(); ++i) {
    const std::uint16_t id = reader.U16();
    context.movie.Export(reader.String(), id);
  }
}

// FileAttributes: flags in the first byte of a 32-bit field; shorter bodies keep what they hold.
void FileAttributes(TagContext& context, SwfReader& reader) {
  std::uint32_t flags = 0;
  for (int shift = 0; shift < 32 && !reader.AtEnd(); shift += 8)
    flags |= static_cast<std::uint32_t>(reader.U8()) << shift;
  context.movie.set_file_attributes(flags);
}

// ScriptLimits: the maximum recursion depth and the script time-out in seconds.
void ScriptLimitsTag(TagContext& context, SwfReader& reader) {
  ScriptLimits limits;
  limits.max_recursion_depth = reader.U16();
  limits.timeout_seconds = reader.U16();
  context.movie.set_script_limits(limits);
}

}  // namespace gleam::player
