// Buttons are shown in their up state: the records of that state become the single frame of
// a sprite-like timeline. Every record and the button's actions are kept for scripts and for
// the other states.
#include "player/feature_tags.h"

namespace gleam::player {
namespace {

constexpr std::size_t kMaxButtonRecords = 4096;
constexpr std::size_t kMaxButtonActions = 4096;

void ReadButtonRecords(SwfReader& reader, bool version2, Frame& frame, ButtonData& data) {
  while (!reader.AtEnd()) {
    const std::uint8_t flags = reader.U8();
    if (flags == 0) break;
    if (data.records.size() >= kMaxButtonRecords) reader.Fail("Button has too many records");
    ButtonRecord record;
    record.states = flags & 0x0F;
    record.character = reader.U16();
    record.depth = reader.U16();
    record.matrix = reader.ReadMatrix();
    PlaceCommand place;
    place.character = record.character;
    place.depth = record.depth;
    place.matrix = record.matrix;
    if (version2) {
      record.cxform = reader.Cxform(true);
      place.cxform = record.cxform;
      if (flags & 0x10) place.filters = record.filters = ParseFilterList(reader);
      if (flags & 0x20) place.blend_mode = record.blend_mode = reader.U8();
    }
    data.records.push_back(record);
    if (flags & kButtonStateUp) frame.commands.emplace_back(std::move(place));
  }
}

// BUTTONCONDACTION records: size of the record (0 for the last), condition bits with the key
// code in the top seven, actions.
void ReadConditionActions(TagContext& context, SwfReader& reader, ButtonData& data) {
  while (reader.remaining() >= 4 && data.actions.size() < kMaxButtonActions) {
    const std::uint16_t size = reader.U16();
    const std::uint16_t conditions = reader.U16();
    std::size_t length = reader.remaining();
    if (size != 0) {
      if (size < 4 || size - 4u > reader.remaining()) break;
      length = size - 4u;
    }
    ButtonAction action;
    action.conditions = conditions & 0x01FF;
    action.key_code = static_cast<std::uint8_t>(conditions >> 9);
    action.actions = context.TakeActions(reader, length);
    data.actions.push_back(std::move(action));
    if (size == 0) break;
  }
}

}  // namespace

void DefineButton1(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  SpriteCharacter button;
  auto data = std::make_shared<ButtonData>();
  button.timeline.frames.emplace_back();
  ReadButtonRecords(reader, false, button.timeline.frames.back(), *data);
  // The rest of the tag is the actions run on release.
  ButtonAction release;
  release.conditions = kButtonOverDownToOverUp;
  release.actions = context.TakeActions(reader, reader.remaining());
  if (!release.actions.empty()) data->actions.push_back(std::move(release));
  button.button = std::move(data);
  context.movie.Define(id, std::move(button));
}

void DefineButton2(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  auto data = std::make_shared<ButtonData>();
  data->track_as_menu = (reader.U8() & 0x01) != 0;
  const std::uint16_t action_offset = reader.U16();  // from this field to the first action record
  SpriteCharacter button;
  button.timeline.frames.emplace_back();
  ReadButtonRecords(reader, true, button.timeline.frames.back(), *data);
  if (action_offset != 0) ReadConditionActions(context, reader, *data);
  button.button = std::move(data);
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
  if (button->button) {
    auto data = std::make_shared<ButtonData>(*button->button);
    for (ButtonRecord& record : data->records) record.cxform = cxform;
    button->button = std::move(data);
  }
}

}  // namespace gleam::player
