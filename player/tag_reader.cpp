/*
 * Turns a tag stream into movie definitions and a timeline. ReadTags splits each tag header into a
 * code and a length, hands a reader bounded to that length to the function registered for the
 * code, and skips unknown codes. Control tags add commands and labels to the pending frame in the
 * shared TagContext until ShowFrame closes it into the timeline. Definition tags fill the movie's
 * dictionary and are looked up only outside sprites. DefineSprite runs ReadTags again with its own
 * context over the sprite's body.
 */
#include "player/tag_reader.h"

#include <string>
#include <unordered_map>

#include "player/bitmap_tags.h"
#include "player/feature_tags.h"
#include "player/media_tags.h"
#include "player/script_tags.h"

namespace gleam::player {
namespace {

using TagFunction = void (*)(TagContext&, SwfReader&);

// Frames of one timeline; more than the format can count means corrupt data.
constexpr int kMaxFrameCount = 65535;

// The pending frame is reassigned after the move so the next frame always starts empty, with no
// commands or labels left over.
void CloseFrame(TagContext& context) {
  context.timeline.frames.push_back(std::move(context.pending));
  context.pending = Frame{};
}

// --- control tags ---

void ShowFrame(TagContext& context, SwfReader&) {
  CloseFrame(context);
}

void FrameLabel(TagContext& context, SwfReader& reader) {
  // Labels collect on the pending frame, so they belong to the frame that the next ShowFrame
  // closes.
  context.pending.labels.push_back(reader.String());
}

// The first background colour of the movie holds; later ones are ignored, as players do.
void SetBackgroundColor(TagContext& context, SwfReader& reader) {
  // Only the root timeline may set it, and only once.
  if (context.in_sprite || context.movie.has_background()) return;
  context.movie.set_background(reader.Rgb());
}

void PlaceObject1(TagContext& context, SwfReader& reader) {
  PlaceCommand place;
  place.character = reader.U16();
  place.depth = reader.U16();
  place.matrix = reader.ReadMatrix();
  // The colour transform is optional and is present only when bytes remain in the tag's body.
  if (!reader.AtEnd()) place.cxform = reader.Cxform(false);
  context.pending.commands.emplace_back(std::move(place));
}

void PlaceObject23(TagContext& context, SwfReader& reader, bool version3) {
  // A version 3 tag has a second flag byte; version 2 uses 0 in its place, so none of the flags3
  // fields are read.
  const std::uint8_t flags = reader.U8();
  const std::uint8_t flags3 = version3 ? reader.U8() : 0;
  PlaceCommand place;
  // Bit 0x01 marks a change to the object already at this depth rather than a new placement.
  place.move = flags & 0x01;
  place.depth = reader.U16();
  // The class name is read only to move past it, because the fields after it depend on its length.
  if (flags3 & 0x08) reader.String();  // class name
  if (flags & 0x02) place.character = reader.U16();
  if (flags & 0x04) place.matrix = reader.ReadMatrix();
  if (flags & 0x08) place.cxform = reader.Cxform(true);
  if (flags & 0x10) place.ratio = reader.U16();
  if (flags & 0x20) place.name = reader.String();
  if (flags & 0x40) place.clip_depth = reader.U16();
  if (version3) ReadPlaceObject3Effects(reader, flags3, place);
  // Clip actions are read only for file version 5 and later; otherwise any remaining body bytes
  // are left unread and dropped with the tag reader.
  if ((flags & 0x80) && context.movie.header().version >= 5)
    place.clip_actions = ReadClipActions(context, reader);
  context.pending.commands.emplace_back(std::move(place));
}

void PlaceObject2(TagContext& context, SwfReader& reader) {
  PlaceObject23(context, reader, false);
}
void PlaceObject3(TagContext& context, SwfReader& reader) {
  PlaceObject23(context, reader, true);
}

void RemoveObject1(TagContext& context, SwfReader& reader) {
  // The character id is read and thrown away; removal goes by depth alone.
  reader.U16();  // character id
  context.pending.commands.emplace_back(RemoveCommand{reader.U16()});
}

void RemoveObject2(TagContext& context, SwfReader& reader) {
  context.pending.commands.emplace_back(RemoveCommand{reader.U16()});
}

// --- definition tags (root timeline only) ---

void DefineShapeVersion(TagContext& context, SwfReader& reader, int version) {
  const std::uint16_t id = reader.U16();
  // ParseShape gets the version so it can read the version-specific parts of the shape record.
  context.movie.Define(id, ParseShape(reader, version));
}
void DefineShape1(TagContext& c, SwfReader& r) {
  DefineShapeVersion(c, r, 1);
}
void DefineShape2(TagContext& c, SwfReader& r) {
  DefineShapeVersion(c, r, 2);
}
void DefineShape3(TagContext& c, SwfReader& r) {
  DefineShapeVersion(c, r, 3);
}
void DefineShape4(TagContext& c, SwfReader& r) {
  DefineShapeVersion(c, r, 4);
}

void JpegTables(TagContext& context, SwfReader& reader) {
  // The whole body is kept as the movie's JPEG tables, which DefineBits later receives when it
  // parses its image.
  context.movie.jpeg_tables().assign(reader.current(), reader.current() + reader.remaining());
  // The bytes were copied through current(), so the body is skipped to mark them as consumed.
  reader.Skip(reader.remaining());
}
void DefineBits(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  context.movie.Define(id, ParseDefineBits(reader, context.movie.jpeg_tables()));
}
void DefineBitsJpeg2(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  context.movie.Define(id, ParseDefineBitsJpeg2(reader));
}
void DefineBitsJpeg3(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  // DefineBitsJpeg3 and DefineBitsJpeg4 share one parser; the flag picks the version 4 layout.
  context.movie.Define(id, ParseDefineBitsJpeg3(reader, false));
}
void DefineBitsJpeg4(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  context.movie.Define(id, ParseDefineBitsJpeg3(reader, true));
}
void DefineBitsLossless(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  // The flag selects DefineBitsLossless2's layout, which carries alpha.
  context.movie.Define(id, ParseDefineBitsLossless(reader, false));
}
void DefineBitsLossless2(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  context.movie.Define(id, ParseDefineBitsLossless(reader, true));
}

void DefineSprite(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  const std::uint16_t frame_count = reader.U16();
  SpriteCharacter sprite;
  // The inner context shares the movie but fills the sprite's own timeline and pending frame, and
  // in_sprite keeps definition tags out of sprites.
  TagContext inner{context.movie, sprite.timeline, {}, true};
  // The nested ReadTags reads only this tag's bounded body, so a sprite without an End tag stops
  // at the end of its own bytes.
  const bool ended = ReadTags(inner, reader);
  Timeline& timeline = sprite.timeline;
  if (context.movie.actionscript3()) {
    // Frame count from the sprite's header; frames without tags show the list unchanged, and
    // commands after the last ShowFrame make a frame of their own if the count has room.
    const std::size_t frames = std::max<std::size_t>(frame_count, 1);
    // A header count of 0 is treated as 1. Example: header 3, two ShowFrames and trailing commands
    // push a third frame; header 1 with two frames read truncates to one.
    if (!inner.pending.commands.empty() && timeline.frames.size() < frames)
      timeline.frames.push_back(std::move(inner.pending));
    // Resizing pads with empty frames or drops surplus ones, so the timeline holds exactly the
    // header's count.
    timeline.frames.resize(frames);
  } else {
    // ActionScript 1/2 plays the frames the sprite holds, whatever its header says; tags after
    // the last ShowFrame make a last frame that plays once.
    const bool trailing = !inner.pending.commands.empty() || !inner.pending.actions.empty();
    // Only trailing commands or actions make a frame; labels alone after the last ShowFrame are
    // dropped.
    if (trailing) timeline.frames.push_back(std::move(inner.pending));
    // A sprite with no frames still gets one empty frame, so the timeline is never empty.
    if (timeline.frames.empty()) timeline.frames.resize(1);
    // The sprite loops only if its End tag was read and no trailing frame was added; data cut
    // short or trailing tags make it play once.
    timeline.loops = ended && !trailing;
  }
  // Every frame of a sprite counts as loaded once its tag has been read.
  timeline.loaded_frames = timeline.frames.size();
  context.movie.Define(id, std::move(sprite));
}

const std::unordered_map<std::uint16_t, TagFunction>& ControlTags() {
  // Built once on first use; the function-local static makes its initialisation thread-safe.
  static const std::unordered_map<std::uint16_t, TagFunction> table = {
      {kShowFrame, ShowFrame},
      {kFrameLabel, FrameLabel},
      {kPlaceObject, PlaceObject1},
      {kPlaceObject2, PlaceObject2},
      {kPlaceObject3, PlaceObject3},
      {kRemoveObject, RemoveObject1},
      {kRemoveObject2, RemoveObject2},
      {kSetBackgroundColor, SetBackgroundColor},
      {kDoAction, DoAction},
      {kDoInitAction, DoInitAction},
      {kExportAssets, ExportAssets},
      {kFileAttributes, FileAttributes},
      {kScriptLimits, ScriptLimitsTag},
      {kDoAbc, DoAbc},
      {kDoAbc1, DoAbc1},
      {kSymbolClass, SymbolClass},
      {kDefineSceneAndFrameLabelData, DefineSceneAndFrameLabelData},
      {kStartSound, StartSound},
      {kStartSound2, StartSound2},
      {kSoundStreamHead, ReadSoundStreamHead},
      {kSoundStreamHead2, ReadSoundStreamHead},
      {kSoundStreamBlock, SoundStreamBlock},
      {kVideoFrame, VideoFrame},
  };
  return table;
}

const std::unordered_map<std::uint16_t, TagFunction>& DefinitionTags() {
  // These entries are consulted only on the root timeline.
  static const std::unordered_map<std::uint16_t, TagFunction> table = {
      {kDefineShape, DefineShape1},
      {kDefineShape2, DefineShape2},
      {kDefineShape3, DefineShape3},
      {kDefineShape4, DefineShape4},
      {kJpegTables, JpegTables},
      {kDefineBits, DefineBits},
      {kDefineBitsJpeg2, DefineBitsJpeg2},
      {kDefineBitsJpeg3, DefineBitsJpeg3},
      {kDefineBitsJpeg4, DefineBitsJpeg4},
      {kDefineBitsLossless, DefineBitsLossless},
      {kDefineBitsLossless2, DefineBitsLossless2},
      {kDefineSprite, DefineSprite},
      {kDefineFont, DefineFont1},
      {kDefineFont2, DefineFont2},
      {kDefineFont3, DefineFont3},
      {kDefineFontInfo, DefineFontInfo},
      {kDefineFontInfo2, DefineFontInfo},
      {kDefineText, DefineText1},
      {kDefineText2, DefineText2},
      {kDefineEditText, DefineEditText},
      {kDefineMorphShape, DefineMorphShape1},
      {kDefineMorphShape2, DefineMorphShape2},
      {kDefineButton, DefineButton1},
      {kDefineButton2, DefineButton2},
      {kDefineButtonCxform, DefineButtonCxform},
      {kDefineScalingGrid, DefineScalingGrid},
      {kDefineSound, DefineSound},
      {kDefineButtonSound, DefineButtonSound},
      {kDefineVideoStream, DefineVideoStream},
  };
  return table;
}

}  // namespace

bool ReadTags(TagContext& context, SwfReader& reader) {
  while (!reader.AtEnd()) {
    const std::size_t tag_offset = reader.file_offset();
    // A truncated tag header ends the stream without an error; the frames read so far are kept.
    if (reader.remaining() < 2) return false;
    const std::uint16_t code_and_length = reader.U16();
    // The top 10 bits hold the code and the low 6 bits hold the length. Example: 0x0040 gives code
    // 1 (ShowFrame) with length 0, while a length field of 0x3F means a 32-bit length follows.
    const std::uint16_t code = code_and_length >> 6;
    std::size_t length = code_and_length & 0x3F;
    if (length == 0x3F) {
      if (reader.remaining() < 4) return false;
      length = reader.U32();
    }
    // End is recognised only after its length has been read, but its body is never skipped because
    // reading stops here.
    if (code == kEnd) return true;
    // A tag that runs past the end of its container ends the tag stream: the movie keeps
    // what came before it, as a file cut short would.
    if (length > reader.remaining()) return false;
    // The body is split off before the lookup, so an unknown tag is skipped simply by continuing.
    SwfReader body = reader.Sub(length);
    TagFunction function = nullptr;
    if (const auto it = ControlTags().find(code); it != ControlTags().end()) function = it->second;
    if (!context.in_sprite) {
      // On the root, a code found in both tables runs its definition function.
      if (const auto it = DefinitionTags().find(code); it != DefinitionTags().end()) function = it->second;
    }
    if (!function) continue;
    try {
      function(context, body);
    } catch (const SwfError& error) {
      // The inner message already names the offset where reading failed; this adds the tag code
      // and the tag's start. Nested sprites add one prefix per level.
      throw SwfError("Tag " + std::to_string(code) + " at offset " + std::to_string(tag_offset) + ": " +
                     error.what());
    }
    // Checked after every tag, so a timeline stops growing as soon as it passes 65535 frames.
    if (context.timeline.frames.size() > kMaxFrameCount) throw SwfError("The movie has too many frames");
  }
  return false;
}

}  // namespace gleam::player
