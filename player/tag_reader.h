#pragma once

#include <cstdint>

#include "player/action_block.h"
#include "player/movie.h"
#include "player/swf_reader.h"

namespace gleam::player {

// What a tag reader may change: the movie (dictionary, background, tables) and the timeline
// being read (the root's or a sprite's).
struct TagContext {
  Movie& movie;
  Timeline& timeline;
  Frame pending;  // commands and labels of the frame not yet closed by ShowFrame
  bool in_sprite = false;

  // The next `length` bytes of `reader` as an action block of the movie (skipped by `reader`).
  ActionBlock TakeActions(SwfReader& reader, std::size_t length) const;
};

// Reads tags until End or the end of `reader`, one function per tag code; unknown and
// unsupported tags are skipped. Each tag is read through a reader bounded to its length.
// Returns true when the End tag was read, false when the data ran out before it.
bool ReadTags(TagContext& context, SwfReader& reader);

// Tag codes of the SWF format.
enum TagCode : std::uint16_t {
  kEnd = 0,
  kShowFrame = 1,
  kDefineShape = 2,
  kPlaceObject = 4,
  kRemoveObject = 5,
  kDefineBits = 6,
  kJpegTables = 8,
  kSetBackgroundColor = 9,
  kDefineBitsLossless = 20,
  kDefineBitsJpeg2 = 21,
  kDefineShape2 = 22,
  kPlaceObject2 = 26,
  kRemoveObject2 = 28,
  kDefineShape3 = 32,
  kDefineBitsJpeg3 = 35,
  kDefineBitsLossless2 = 36,
  kDefineSprite = 39,
  kFrameLabel = 43,
  kExportAssets = 56,
  kDoInitAction = 59,
  kScriptLimits = 65,
  kFileAttributes = 69,
  kPlaceObject3 = 70,
  kDefineShape4 = 83,
  kDefineBitsJpeg4 = 90,
};

}  // namespace gleam::player
