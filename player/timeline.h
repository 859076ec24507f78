#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "player/display_effects.h"
#include "player/frame_actions.h"
#include "player/geometry.h"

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
};

// RemoveObject 1/2.
struct RemoveCommand {
  std::uint16_t depth = 0;
};

using FrameCommand = std::variant<PlaceCommand, RemoveCommand>;

struct Frame {
  std::vector<FrameCommand> commands;
  std::vector<std::string> labels;
  std::vector<FrameAction> actions;  // run when the frame is entered
};

// The frames of the root or of a sprite; there is always at least one frame.
struct Timeline {
  std::vector<Frame> frames;
};

}  // namespace gleam::player
