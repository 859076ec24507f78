#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "player/action_block.h"
#include "player/display_effects.h"
#include "player/geometry.h"
#include "player/script_tags.h"
#include "player/sound.h"

namespace gleam::player {

// PlaceObject 1/2/3: place a character at a depth, or modify (move) the object there.
struct PlaceCommand {
  std::uint16_t depth = 0;
  std::optional<std::uint16_t> character;
  bool move = false;
  std::optional<Matrix> matrix;
  std::optional<ColorTransform> cxform;
  std::optional<std::uint16_t> ratio;
  std::optional<std::string> name;
  std::optional<std::uint16_t> clip_depth;
  std::optional<std::uint8_t> blend_mode;
  std::optional<bool> visible;
  std::optional<std::vector<Filter>> filters;
  std::optional<bool> cache_as_bitmap;
  std::optional<Rgba> opaque_background;
  std::shared_ptr<const ClipActions> clip_actions;  // onClipEvent handlers of a placed sprite
};

// RemoveObject 1/2.
struct RemoveCommand {
  std::uint16_t depth = 0;
};

using FrameCommand = std::variant<PlaceCommand, RemoveCommand>;

// A DoInitAction tag: actions run once for a sprite symbol, before the scripts of the frame.
struct InitAction {
  std::uint16_t sprite_id = 0;
  ActionBlock actions;
};

struct Frame {
  std::vector<FrameCommand> commands;
  std::vector<std::string> labels;
  std::vector<ActionBlock> actions;  // DoAction tags, in tag order; run when the frame is entered
  std::vector<InitAction> init_actions;
  std::vector<AbcBlock> abc_blocks;              // ActionScript 3 code, in tag order
  std::vector<SymbolClassEntry> symbol_classes;  // classes bound to characters
  std::vector<SoundStart> sounds;                // StartSound, StartSound2
  std::vector<std::uint8_t> stream_block;        // SoundStreamBlock: this frame's stream sound
};

// The frames of the root or of a sprite; there is always at least one frame.
struct Timeline {
  std::vector<Frame> frames;
  // The frames the tag stream holds (ShowFrames, and a last frame of tags after the last
  // ShowFrame); playing stops at the last of them unless the timeline loops: its stream
  // ended with End right after a ShowFrame and holds every frame.
  std::size_t loaded_frames = 1;
  bool loops = true;
  std::optional<SoundStreamHead> stream_head;
};

}  // namespace gleam::player
