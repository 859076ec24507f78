// Buttons are shown in their up state: the records of that state become the single frame of
// a sprite-like timeline.
#include "player/feature_tags.h"

namespace gleam::player {
namespace {

constexpr std::uint8_t kStateUp = 0x01;
constexpr std::size_t kMaxButtonRecords = 4096;

void ReadButtonRecords(SwfReader& reader, bool version2, Frame& frame) {
  std::size_t count = 0;
  while (!reader.AtEnd()) {
    const std::uint8_t flags = reader.U8();
    if (flags == 0) break;
    if (++count > kMaxButtonRecords) reader.Fail("Button has too many records");
    PlaceCommand place;
    place.character = reader.U16();
    place.depth = reader.U16();
    place.matrix = reader.ReadMatrix();
    if (version2) {
      place.cxform = reader.Cxform(true);
      if (flags & 0x10) place.filters = ParseFilterList(reader);
      if (flags & 0x20) place.blend_mode = reader.U8();
    }
    if (flags & kStateUp) frame.commands.emplace_back(std::move(place));
  }
}

}  // namespace

void DefineButton1(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  SpriteCharacter button;
  button.timeline.frames.emplace_back();
  ReadButtonRecords(reader, false, button.timeline.frames.back());
  context.movie.Define(id, std::move(button));
}

void DefineButton2(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  reader.U8();   // track as menu
  reader.U16();  // offset of the condition actions, which follow the records
  SpriteCharacter button;
  button.timeline.frames.emplace_back();
  ReadButtonRecords(reader, true, button.timeline.frames.back());
  context.movie.Define(id, std::move(button));
}

// DefineButtonCxform: a colour transform for every character of a DefineButton.
void DefineButtonCxform(TagContext& context, SwfReader& reader) {
  Character* character = context.movie.FindMutable(reader.U16());
  auto* button = character ? std::get_if<SpriteCharacter>(character) : nullptr;
  if (!button) return;
  const ColorTransform cxform = reader.Cxform(false);
  for (Frame& frame : button->timeline.frames)
    for (FrameCommand& command : frame.commands)
      if (auto* place = std::get_if<PlaceCommand>(&command)) place->cxform = cxform;
}

}  // namespace gleam::player
