/*
 * Lists the tag codes for text, fonts, morph shapes, buttons, actions and scaling grids, and
 * declares the readers for them. Every reader takes the shared TagContext and a SwfReader
 * positioned on the tag's body. ReadClipActions differs: it reads the tail of a PlaceObject2/3
 * body and returns the clip actions it parsed.
 */
#pragma once

#include "player/tag_reader.h"

namespace gleam::player {

// Readers of the tags for text, morph shapes, buttons and frame actions, dispatched from
// ReadTags like the core tags.
enum FeatureTagCode : std::uint16_t {
  // Enumerators are numeric tag codes and are not kept in numeric order; kDefineMorphShape (46)
  // follows kDefineFont2 (48).
  kDefineButton = 7,
  kDefineFont = 10,
  kDefineText = 11,
  kDoAction = 12,
  kDefineFontInfo = 13,
  kDefineButtonCxform = 23,
  kDefineText2 = 33,
  kDefineButton2 = 34,
  kDefineEditText = 37,
  kDefineFont2 = 48,
  kDefineMorphShape = 46,
  kDefineFontInfo2 = 62,
  kDefineFontAlignZones = 73,
  kDefineFont3 = 75,
  kDefineScalingGrid = 78,
  kDefineMorphShape2 = 84,
};

// These five readers have no code in this enum.
void DoAction(TagContext& context, SwfReader& reader);
void DoInitAction(TagContext& context, SwfReader& reader);
void ExportAssets(TagContext& context, SwfReader& reader);
void FileAttributes(TagContext& context, SwfReader& reader);
void ScriptLimitsTag(TagContext& context, SwfReader& reader);
// The clip actions at the end of a PlaceObject2/3 body.
std::shared_ptr<const ClipActions> ReadClipActions(TagContext& context, SwfReader& reader);

// The numbered suffixes name reader versions; the codes they handle are set where ReadTags
// dispatches.
void DefineFont1(TagContext& context, SwfReader& reader);
void DefineFont2(TagContext& context, SwfReader& reader);
void DefineFont3(TagContext& context, SwfReader& reader);
void DefineFontInfo(TagContext& context, SwfReader& reader);
void DefineText1(TagContext& context, SwfReader& reader);
void DefineText2(TagContext& context, SwfReader& reader);
void DefineEditText(TagContext& context, SwfReader& reader);

void DefineMorphShape1(TagContext& context, SwfReader& reader);
void DefineMorphShape2(TagContext& context, SwfReader& reader);

void DefineButton1(TagContext& context, SwfReader& reader);
void DefineButton2(TagContext& context, SwfReader& reader);
void DefineButtonCxform(TagContext& context, SwfReader& reader);

void DefineScalingGrid(TagContext& context, SwfReader& reader);

}  // namespace gleam::player
