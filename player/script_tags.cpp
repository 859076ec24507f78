/*
 * Reads the script tags of a SWF into the movie being loaded. DoABC blocks and SymbolClass entries
 * go onto the context's pending lists, and scene and frame labels go straight onto the movie. Each
 * handler ignores its tag inside a sprite's timeline and throws SwfError when a count passes its
 * limit.
 */
#include "player/script_tags.h"

#include <utility>

#include "player/swf_reader.h"
#include "player/tag_reader.h"

namespace gleam::player {
namespace {

// Reads a variable-length integer of up to five bytes, seven bits each, lowest group first, where
// a set high bit means another byte follows. For example, the bytes 0x96 0x01 give 0x16 | (1 << 7)
// = 150. Bits of the fifth byte that shift past bit 31 are lost.
std::uint32_t EncodedU32(SwfReader& reader) {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    const std::uint8_t byte = reader.U8();
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return value;
}

void AddBlock(TagContext& context, AbcBlock block) {
  if (context.in_sprite) return;  // code belongs to the root timeline only
  // The count is kept on the movie, so the limit holds across all frames, not per tag.
  if (context.movie.abc_block_count() >= kMaxAbcBlocksPerMovie) throw SwfError("Too many DoABC tags");
  context.movie.count_abc_block();
  context.pending.abc_blocks.push_back(std::move(block));
}

}  // namespace

// DoABC without flags and name (tag 72).
void DoAbc1(TagContext& context, SwfReader& reader) {
  AbcBlock block;
  // Everything left in the tag body is the ABC file.
  block.bytes.assign(reader.current(), reader.current() + reader.remaining());
  AddBlock(context, std::move(block));
}

// DoABC: UI32 flags, zero-terminated name, then the ABC file.
void DoAbc(TagContext& context, SwfReader& reader) {
  AbcBlock block;
  block.flags = reader.U32();
  block.name = reader.String();
  block.bytes.assign(reader.current(), reader.current() + reader.remaining());
  AddBlock(context, std::move(block));
}

// SymbolClass: UI16 count, then (UI16 character, class name) pairs.
void SymbolClass(TagContext& context, SwfReader& reader) {
  if (context.in_sprite) return;
  const std::uint16_t count = reader.U16();
  for (std::uint16_t i = 0; i < count; ++i) {
    SymbolClassEntry entry;
    entry.character = reader.U16();
    entry.class_name = reader.String();
    // The limit is checked before each push, so an oversized list never grows past it.
    if (context.pending.symbol_classes.size() >= kMaxSymbolClasses) throw SwfError("Too many symbol classes");
    context.pending.symbol_classes.push_back(std::move(entry));
  }
}

// DefineSceneAndFrameLabelData: scene count, (offset, name) each; label count, (frame, name) each.
void DefineSceneAndFrameLabelData(TagContext& context, SwfReader& reader) {
  if (context.in_sprite) return;
  SceneAndFrameLabels labels;
  // Part 0 fills the scenes and part 1 the frame labels, and both use the same layout.
  for (int part = 0; part < 2; ++part) {
    const std::uint32_t count = EncodedU32(reader);
    // Each entry reads at least one byte for its frame, so a count above the bytes left cannot be
    // real. This check bounds the loop before it reads anything.
    if (count > kMaxSceneLabels || count > reader.remaining())
      throw SwfError("Scene or label count out of range");
    auto& list = part == 0 ? labels.scenes : labels.frame_labels;
    for (std::uint32_t i = 0; i < count; ++i) {
      SceneLabel label;
      label.frame = EncodedU32(reader);
      label.name = reader.String();
      list.push_back(std::move(label));
    }
  }
  context.movie.set_scene_labels(std::move(labels));
}

}  // namespace gleam::player
