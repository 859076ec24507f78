#pragma once

#include <string_view>

#include "player/avm1/value.h"
#include "player/stage.h"

namespace gleam::avm1 {

class Engine;
class StageEngine;

// The display properties in the order GetProperty and SetProperty number them.
enum DisplayProperty {
  kPropX,
  kPropY,
  kPropXScale,
  kPropYScale,
  kPropCurrentFrame,
  kPropTotalFrames,
  kPropAlpha,
  kPropVisible,
  kPropWidth,
  kPropHeight,
  kPropRotation,
  kPropTarget,
  kPropFramesLoaded,
  kPropName,
  kPropDropTarget,
  kPropUrl,
  kPropHighQuality,
  kPropFocusRect,
  kPropSoundBufTime,
  kPropQuality,
  kPropXMouse,
  kPropYMouse,
  kDisplayPropertyCount
};

// The index of a property name ("_x", "_X", ...: the names ignore case), or -1.
int DisplayPropertyIndex(std::u16string_view name);

// Reads and writes a property of a live display object as Flash does: positions in twips,
// scales and rotation kept apart from the matrix, alpha in 1/256 steps; values that are not
// finite numbers leave numeric properties alone.
Value GetDisplayProperty(StageEngine& stage, player::DisplayObject& object, int index);
void SetDisplayProperty(StageEngine& stage, player::DisplayObject& object, int index, const Value& value);

// blendMode, by name ("normal", "layer", ...) or number; invalid values change nothing.
Value GetBlendMode(Engine& engine, const player::DisplayObject& object);
void SetBlendMode(Engine& engine, player::DisplayObject& object, const Value& value);

}  // namespace gleam::avm1
